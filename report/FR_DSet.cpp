#include "report/FR_DSet.h"

IMPLEMENT_CLASS(TfrDataset, p) {}
