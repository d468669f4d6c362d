#include "treelist/tests/TreeListTestKit.h"

IMPLEMENT_CLASS(TKitEdit, p) {}
IMPLEMENT_CLASS(TKitColumn, p) {}
