/*
 * Publishes the masked edit's settings as properties and keeps its mask current. The custom base
 * publishes nothing, TMaskEdit lists what can be set, and RegisterMaskClasses hands that class to
 * the class registry.
 */
#include "platform/Mask.h"

IMPLEMENT_CLASS(TCustomMaskEdit, p) {}

IMPLEMENT_CLASS(TMaskEdit, p) {
  p.Prop("EditMask", &TMaskEdit::EditMask, &TMaskEdit::SetEditMask);
  p.Prop("AutoSelect", &TMaskEdit::AutoSelect, &TMaskEdit::SetAutoSelect).Default(true);
  p.Prop("AutoSize", &TMaskEdit::AutoSize, &TMaskEdit::SetAutoSize).Default(true);
  p.Prop("BorderStyle", &TMaskEdit::BorderStyle, &TMaskEdit::SetBorderStyle).Default(bsSingle);
  p.Prop("CharCase", &TMaskEdit::CharCase, &TMaskEdit::SetCharCase).Default(ecNormal);
  p.Prop("MaxLength", &TMaskEdit::MaxLength, &TMaskEdit::SetMaxLength).Default(0);
  p.Prop("PasswordChar", &TMaskEdit::PasswordChar, &TMaskEdit::SetPasswordChar).Default(char(0));
  p.Prop("ReadOnly", &TMaskEdit::ReadOnly, &TMaskEdit::SetReadOnly).Default(false);
  p.Prop("TabStop", &TMaskEdit::TabStop, &TMaskEdit::SetTabStop).Default(true);
  p.Prop("TabOrder", &TMaskEdit::TabOrder, &TMaskEdit::SetTabOrder);
  p.Prop("Text", &TMaskEdit::GetText, &TMaskEdit::SetText);
  // OnChange is inherited, so its plain address has the declaring class's member type; the cast
  // makes it a TMaskEdit member.
  p.Prop("OnChange", static_cast<TNotifyEvent TMaskEdit::*>(&TMaskEdit::OnChange));
}

void TCustomMaskEdit::SetEditMask(const String& value) {
  // An equal mask returns early, so no repaint is asked for.
  if (FEditMask == value) return;
  FEditMask = value;
  Invalidate();
}

void RegisterMaskClasses() { RegisterClasses({TMaskEdit::StaticClass()}); }
