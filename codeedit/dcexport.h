// Styled documents written as RTF: an exporter whose operations describe the
// document (paragraphs, fonts, sizes, styles, colours, lists, links, tables,
// help topics) and an RTF writer that collects it as text pieces and writer
// objects and writes it to the stream when the document ends.
#pragma once

#include "platform/Classes.h"
#include "platform/Graphics.h"
#include "platform/Variants.h"

class TWriterObject;
class TWriterFontObject;
class TWriterColorObject;

class TDCExporter : public TObject {
  DECLARE_CLASS(TDCExporter, TObject)
  explicit TDCExporter(TStream* AStream = nullptr) : FStream(AStream) {}
  void WriteToStream(const String& S);
  TStream* Stream() const { return FStream; }
  Integer SpaceBefore = 0;
  Integer SpaceAfter = 0;

private:
  TStream* FStream;
};

// A writer object: a part of the document that writes itself.
class TWriterObject : public TObject {
  DECLARE_CLASS(TWriterObject, TObject)
  TWriterObject() = default;
  virtual void BeginControl(const String&) {}
  virtual void EndControl(const String&) {}
  virtual bool Accepts(const String&) { return false; }
  void WriteString(TStream* Stream, const String& S);
  virtual void WriteTo(TStream*) {}
  // Whether the object takes S as its own text.
  virtual bool TakeText(const String&) { return false; }
  Variant Value;
};

class TWriterFontObject : public TWriterObject {
  DECLARE_CLASS(TWriterFontObject, TWriterObject)
  TWriterFontObject();
  ~TWriterFontObject() override;
  bool Accepts(const String& Word) override { return Word == "f"; }
  void WriteTo(TStream* Stream) override;
  // The index of the name, added with Charset when absent.
  Integer IndexOf(const String& Name, Byte Charset);
  TStringList* Fonts() const { return FFonts; }

private:
  TStringList* FFonts;
};

class TWriterColorObject : public TWriterObject {
  DECLARE_CLASS(TWriterColorObject, TWriterObject)
  TWriterColorObject();
  ~TWriterColorObject() override;
  bool Accepts(const String& Word) override { return Word == "cf" || Word == "highlight"; }
  void WriteTo(TStream* Stream) override;
  Integer IndexOf(TColor Color);

private:
  TStringList* FColors;
};

class TWriterTableObject : public TWriterObject {
  DECLARE_CLASS(TWriterTableObject, TWriterObject)
  TWriterTableObject(Integer A, Integer B, Integer Frame, Integer D, Integer E);
  ~TWriterTableObject() override;
  void BeginControl(const String& Word) override;
  bool Accepts(const String& Word) override { return Word == "\\trowd\\" || Word == "cell"; }
  void WriteTo(TStream* Stream) override;
  bool TakeText(const String& S) override;

private:
  Integer FParams[5];
  // Rows: a header with an attached list of cells "width=text".
  TStringList* FRows;
};

class TRTFWriterList : public TStringList {
  DECLARE_CLASS(TRTFWriterList, TStringList)
  TRTFWriterList();
  ~TRTFWriterList() override;
  void AddText(const String& S);
  void OpenString() { AddText("{"); }
  void CloseString() { AddText("}"); }
  void BeginControl(const String& Word);
  void EndControl(const String& Word);
  void PushWriter(TWriterObject* Writer);
  void PopWriter();
  // A help topic's mark: the only piece that becomes a page break and footnotes.
  void AddTopic(const String& Name);
  void WriteToStream(TStream* Stream);
  Variant ControlValue;
  Byte Charset = 1;
  TStringList* Topics() const { return FTopics; }
  TStringList* Keywords() const { return FKeywords; }

private:
  TWriterObject* TopWriter() const;
  // "{\page}" and the topic's footnotes in place of its mark.
  void WriteTopic(TStream* Stream, const String& Piece);
  TStringList* FStack;
  TWriterFontObject* FFonts;
  TWriterColorObject* FColors;
  TStringList* FTopics;
  TStringList* FKeywords;
  // Writer objects that are items of the list (owned).
  std::vector<TWriterObject*> FOwned;
  // The items that are topic marks; text is never one, whatever it holds.
  std::vector<Integer> FTopicItems;
};

class TDCRTFExporter : public TDCExporter {
  DECLARE_CLASS(TDCRTFExporter, TDCExporter)
  explicit TDCRTFExporter(TStream* AStream = nullptr);
  ~TDCRTFExporter() override;

  virtual void WriteText(const String& S);
  virtual String EscapeText(const String& S);
  virtual void BeginParagraph(Integer Alignment);
  virtual void EndParagraph();
  virtual void BeginGroup();
  virtual void WriteHeading();
  virtual void WriteLineBreak();
  virtual void BeginFont(const String& Name);
  virtual void BeginFontCharset(const String& Name, Byte Charset);
  virtual void EndFont();
  virtual void BeginBigger();
  virtual void EndBigger();
  virtual void BeginSmaller();
  virtual void EndSmaller();
  virtual void BeginFontSize(Integer Points);
  virtual void EndFontSize();
  virtual void BeginItalic();
  virtual void EndItalic();
  virtual void BeginBold();
  virtual void EndBold();
  virtual void BeginUnderline();
  virtual void EndUnderline();
  virtual void BeginStrike();
  virtual void EndStrike();
  virtual void BeginNumberedList();
  virtual void EndNumberedList();
  virtual void BeginBulletList();
  virtual void EndBulletList();
  virtual void BeginBulletItem();
  virtual void EndBulletItem();
  virtual void BeginNumberedItem();
  virtual void EndNumberedItem();
  virtual void BeginIndent();
  virtual void EndIndent();
  virtual void BeginSubscript();
  virtual void EndSubscript();
  virtual void BeginSuperscript();
  virtual void EndSuperscript();
  virtual void BeginColor(TColor Color);
  virtual void EndColor();
  virtual void BeginBackground(TColor) {}
  virtual void EndBackground() {}
  virtual void BeginHighlight(TColor Color);
  virtual void EndHighlight();
  virtual void BeginLink(const String& Target, Byte Kind);
  virtual void EndLink();
  virtual void BeginTable(Integer A, Integer B, Integer Frame, Integer D, Integer E);
  virtual void EndTable();
  virtual void BeginRow();
  virtual void EndRow();
  virtual void BeginCell(Integer Width);
  virtual void EndCell();
  virtual void BeginDocument();
  virtual void EndDocument();
  virtual void BeginTopic(const String& Name);
  virtual void EndTopic();
  virtual void WriteSpaces(Integer Count);
  virtual void WriteBitmap(const String& Name);
  virtual bool SupportsStyles() { return true; }
  virtual void WriteRule();
  virtual void WriteExecLink(const String& Text, const String& FileName);

  TRTFWriterList* Writer() const { return FWriter; }

private:
  void Group(const String& Text);
  Integer FFontSize = 24;
  String FLinkTarget;
  Byte FLinkKind = 0;
  TRTFWriterList* FWriter;
};
