#include "report/FR_DBSet.h"

#include <memory>

#include "platform/Graphics.h"

bool frIsBlob(TField* Field) {
  if (!Field) return false;
  switch (Field->DataType()) {
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary: return true;
    default: return false;
  }
}

void frAssignBlobToStream(TField* Blob, TStream* Stream) {
  if (!Blob || !Stream) return;
  if (auto* B = dynamic_cast<TBlobField*>(Blob)) {
    B->SaveToStream(Stream);
  } else {
    String S = Blob->AsString();
    Stream->WriteBuffer(S.data(), Integer(S.size()));
  }
  Stream->SetPosition(0);
}

void frAssignBlobTo(TField* Blob, TPersistent* Obj) {
  if (!Blob || !Obj) return;
  TMemoryStream S;
  frAssignBlobToStream(Blob, &S);
  if (auto* L = dynamic_cast<TStrings*>(Obj)) {
    L->LoadFromStream(&S);
  } else if (auto* P = dynamic_cast<TPicture*>(Obj)) {
    auto G = std::make_unique<TBitmap>();
    G->LoadFromStream(&S);
    P->SetGraphic(G.get());
  } else if (auto* G = dynamic_cast<TGraphic*>(Obj)) {
    G->LoadFromStream(&S);
  }
}
