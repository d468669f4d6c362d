/*
 * Takes a node's data in plain edits and can fill its SQL memo from the query builder. Nothing is
 * stored here, and QBSession has to be set before the tool button is used.
 */
#include "app/uNewNode.h"

#include "app/AppImages.h"
#include "querybuilder/ufrmVekORAQB.h"

TfrmNewNode* frmNewNode = nullptr;

IMPLEMENT_CLASS(TfrmNewNode, p) {
  using T = TfrmNewNode;
  p.Field("GroupBox1", &T::GroupBox1);
  p.Field("Label1", &T::Label1);
  p.Field("edNodeName", &T::edNodeName);
  p.Field("Label2", &T::Label2);
  p.Field("edGroupName", &T::edGroupName);
  p.Field("Label3", &T::Label3);
  p.Field("edUGroup", &T::edUGroup);
  p.Field("Label4", &T::Label4);
  p.Field("edImgIndex", &T::edImgIndex);
  p.Field("UpDown1", &T::UpDown1);
  p.Field("GroupBox2", &T::GroupBox2);
  p.Field("moSQLText", &T::moSQLText);
  p.Field("ToolBar1", &T::ToolBar1);
  p.Field("ToolButton1", &T::ToolButton1);
  p.Field("btnCancel", &T::btnCancel);
  p.Field("btnOK", &T::btnOK);
  p.Field("ImageList1", &T::ImageList1);
  p.Method("ToolButton1Click", &T::ToolButton1Click);
}

TfrmNewNode::TfrmNewNode(TComponent* Owner) : TForm(Owner) {
  RegisterNewNodeClasses();
  frmNewNode = this;
  InitInheritedComponent(this, inherited::StaticClass());
  // The images go in last, since ImageList1 is null until the loader has set it.
  AddToolImages(ImageList1);
}

TfrmNewNode::~TfrmNewNode() {
  if (frmNewNode == this) frmNewNode = nullptr;
}

void TfrmNewNode::ToolButton1Click(TObject* Sender) {
  // Sql starts empty: the builder is not given the memo's present text. A true result replaces the
  // whole memo, a false one leaves it as it was.
  String Sql;
  if (RunQueryBuilder(QBSession, Sql, edNodeName->GetText())) moSQLText->SetText(Sql);
}

void RegisterNewNodeClasses() {
  RegisterClasses({TfrmNewNode::StaticClass(), TGroupBox::StaticClass(), TLabel::StaticClass(),
                   TEdit::StaticClass(), TUpDown::StaticClass(), TDCMemo::StaticClass(), TToolBar::StaticClass(),
                   TToolButton::StaticClass(), TBitBtn::StaticClass(), TImageList::StaticClass()});
}
