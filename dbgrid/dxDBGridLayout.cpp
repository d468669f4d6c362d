// The grid's layout in the registry or an INI file: the view settings in a
// base section, one section per band position and one per column name.
#include "dbgrid/dxDBGrid.h"

#include "platform/Forms.h"
#include "platform/IniFiles.h"
#include "platform/Registry.h"

#include <algorithm>
#include <memory>

// ---------------------------------------------------------------------------
// The two stores behind one face.

namespace {

TCustomIniFile* AsIniFile(TObject* store) { return dynamic_cast<TCustomIniFile*>(store); }
TRegIniFile* AsRegIniFile(TObject* store) { return dynamic_cast<TRegIniFile*>(store); }

}  // namespace

Integer TRegIniWrapper::ReadInteger(const String& section, const String& ident, Integer deflt) {
  if (TCustomIniFile* ini = AsIniFile(FStore)) return ini->ReadInteger(section, ident, deflt);
  if (TRegIniFile* reg = AsRegIniFile(FStore)) return reg->ReadInteger(section, ident, deflt);
  return deflt;
}

void TRegIniWrapper::WriteInteger(const String& section, const String& ident, Integer value) {
  if (TCustomIniFile* ini = AsIniFile(FStore)) ini->WriteInteger(section, ident, value);
  else if (TRegIniFile* reg = AsRegIniFile(FStore)) reg->WriteInteger(section, ident, value);
}

bool TRegIniWrapper::ReadBool(const String& section, const String& ident, bool deflt) {
  if (TCustomIniFile* ini = AsIniFile(FStore)) return ini->ReadBool(section, ident, deflt);
  if (TRegIniFile* reg = AsRegIniFile(FStore)) return reg->ReadBool(section, ident, deflt);
  return deflt;
}

void TRegIniWrapper::WriteBool(const String& section, const String& ident, bool value) {
  if (TCustomIniFile* ini = AsIniFile(FStore)) ini->WriteBool(section, ident, value);
  else if (TRegIniFile* reg = AsRegIniFile(FStore)) reg->WriteBool(section, ident, value);
}

void TRegIniWrapper::ReadSections(TStrings* strings) {
  if (TCustomIniFile* ini = AsIniFile(FStore)) ini->ReadSections(strings);
  else if (TRegIniFile* reg = AsRegIniFile(FStore)) reg->ReadSections(strings);
}

void TRegIniWrapper::EraseSection(const String& section) {
  if (TCustomIniFile* ini = AsIniFile(FStore)) ini->EraseSection(section);
  else if (TRegIniFile* reg = AsRegIniFile(FStore)) reg->EraseSection(section);
}

// ---------------------------------------------------------------------------
// Where the layout goes.

namespace {

const String BandSection = "\\Band\\Band";
const String ColumnSection = "\\Columns\\";

void RemoveTrailingBackslash(String& section) {
  if (!section.empty() && section.back() == '\\') section.pop_back();
}

// The section of the grid and those below it; not another grid's whose
// section merely begins with the same text (Grid10's for Grid1). Section
// names compare as the INI file compares them, ignoring case.
bool IsLayoutSection(const String& name, const String& base) {
  if (name.size() < base.size() || !SameText(name.substr(0, base.size()), base)) return false;
  return name.size() == base.size() || name[base.size()] == '\\';
}

}  // namespace

void TCustomdxDBGrid::SaveToRegistry(const String& path) {
  TRegistryBatch batch;  // the whole layout in one write
  std::unique_ptr<TRegIniFile> store(new TRegIniFile(String()));
  StoreLayout(store.get(), path);
}

void TCustomdxDBGrid::LoadFromRegistry(const String& path) {
  std::unique_ptr<TRegIniFile> store(new TRegIniFile(String()));
  // Looked for without creating it; the sections then name their keys from
  // the root, as they were written.
  String key = path;
  RemoveTrailingBackslash(key);
  if (!store->KeyExists(key)) return;
  RestoreLayout(store.get(), key);
}

void TCustomdxDBGrid::SaveToIniFile(const String& fileName) {
  // Written once when complete: a failure leaves the file as it was.
  std::unique_ptr<TMemIniFile> store(new TMemIniFile(fileName));
  StoreLayout(store.get(), FIniSectionName.empty() ? FParentFormName + "_" + Name() : FIniSectionName);
  store->UpdateFile();
}

void TCustomdxDBGrid::LoadFromIniFile(const String& fileName) {
  std::unique_ptr<TMemIniFile> store(new TMemIniFile(fileName));
  String section = FIniSectionName;
  if (section.empty()) {
    TCustomForm* form = GetParentForm(this);
    section = (form ? form->Name() : String()) + "_" + Name();
  }
  RestoreLayout(store.get(), section);
}

void TCustomdxDBGrid::StoreLayout(TObject* store, String section) {
  RemoveTrailingBackslash(section);
  TRegIniWrapper wrapper(store);
  if (AsIniFile(store)) {
    // Bands and columns that are gone leave nothing behind.
    std::unique_ptr<TStringList> sections(new TStringList());
    wrapper.ReadSections(sections.get());
    for (Integer i = 0; i < sections->Count(); i++)
      if (IsLayoutSection(sections->Strings(i), section)) wrapper.EraseSection(sections->Strings(i));
  }
  wrapper.WriteBool(section, "ShowGroupPanel", ShowGroupPanel());
  wrapper.WriteBool(section, "ShowNewItemRow", ShowNewItemRow());
  wrapper.WriteBool(section, "ShowGrid", ShowGrid());
  wrapper.WriteBool(section, "ShowPreviewGrid", ShowPreviewGrid());
  wrapper.WriteBool(section, "ShowRowFooter", ShowRowFooter());
  wrapper.WriteBool(section, "ShowSummaryFooter", ShowSummaryFooter());
  wrapper.WriteInteger(section, "BandRowCount", BandRowCount());
  wrapper.WriteInteger(section, "DefaultRowHeight", DefaultRowHeight());
  wrapper.WriteInteger(section, "HeaderPanelRowCount",
                       FGridOptionsEx.Contains(egoAutoHeaderPanelHeight) ? -1 : HeaderPanelRowCount());
  for (Integer i = 0; i < Bands()->Count(); i++) {
    TdxTreeListBand* band = Bands()->Items(i);
    const String s = section + BandSection + IntToStr(i);
    wrapper.WriteInteger(s, "ID", band->ID());
    wrapper.WriteBool(s, "Visible", band->Visible());
    wrapper.WriteInteger(s, "Index", band->Index());
    wrapper.WriteInteger(s, "Width", band->Width());
  }
  for (Integer i = 0; i < ColumnCount(); i++) {
    TdxTreeListColumn* column = Columns(i);
    // A column without a name has no section of its own.
    if (column->Name().empty()) continue;
    auto* dbColumn = dynamic_cast<TdxDBTreeListColumn*>(column);
    const String s = section + ColumnSection + column->Name();
    wrapper.WriteInteger(s, "BandIndex", column->BandIndex());
    wrapper.WriteInteger(s, "RowIndex", column->RowIndex());
    wrapper.WriteInteger(s, "ColIndex", column->ColIndex());
    wrapper.WriteBool(s, "Visible", column->Visible());
    wrapper.WriteInteger(s, "Index", column->GetIndex());
    wrapper.WriteInteger(s, "GroupIndex", dbColumn ? dbColumn->GroupIndex() : -1);
    wrapper.WriteInteger(s, "Width", column->Width());
    wrapper.WriteInteger(s, "Sorted", static_cast<Integer>(column->Sorted()));
    wrapper.WriteInteger(s, "SortedOrder", column->GetSortedOrder());
    wrapper.WriteInteger(s, "StoredRowIndex", column->StoredRowIndex());
  }
}

void TCustomdxDBGrid::RestoreLayout(TObject* store, String section) {
  RemoveTrailingBackslash(section);
  TRegIniWrapper wrapper(store);
  const bool multiSort = FGridOptionsEx.Contains(egoMultiSort);
  BeginUpdate();
  BeginGroupingUpdate();
  if (multiSort) BeginSorting();
  auto close = [&] {
    if (multiSort) {
      RebuildSortedColumns();
      EndSorting();
    }
    EndGroupingUpdate();
    EndUpdate();
  };
  try {
    SetShowGroupPanel(wrapper.ReadBool(section, "ShowGroupPanel", ShowGroupPanel()));
    SetShowNewItemRow(wrapper.ReadBool(section, "ShowNewItemRow", ShowNewItemRow()));
    SetShowGrid(wrapper.ReadBool(section, "ShowGrid", ShowGrid()));
    SetShowPreviewGrid(wrapper.ReadBool(section, "ShowPreviewGrid", ShowPreviewGrid()));
    SetShowRowFooter(wrapper.ReadBool(section, "ShowRowFooter", ShowRowFooter()));
    SetShowSummaryFooter(wrapper.ReadBool(section, "ShowSummaryFooter", ShowSummaryFooter()));
    SetBandRowCount(wrapper.ReadInteger(section, "BandRowCount", BandRowCount()));
    // The same height again would mark a height that follows the font as set. A height no grid keeps is
    // a damaged value: rows that high would leave no row to size back.
    if (Integer height = wrapper.ReadInteger(section, "DefaultRowHeight", DefaultRowHeight());
        height != DefaultRowHeight() && height >= 1 && height <= dxMaxRowHeight)
      SetDefaultRowHeight(height);
    // -1: the header panel was as high as its columns needed.
    if (Integer rows = wrapper.ReadInteger(section, "HeaderPanelRowCount", HeaderPanelRowCount()); rows != -1)
      SetHeaderPanelRowCount(rows);

    // Bands are known by their IDs, so two with one caption come back in place.
    std::vector<std::pair<Integer, TdxTreeListBand*>> bands;
    for (Integer i = 0; i < Bands()->Count(); i++) {
      const String s = section + BandSection + IntToStr(i);
      Integer id = wrapper.ReadInteger(s, "ID", -1);
      auto* band = id == -1 ? nullptr : static_cast<TdxTreeListBand*>(Bands()->FindItemID(id));
      if (!band) continue;
      band->SetVisible(wrapper.ReadBool(s, "Visible", band->Visible()));
      band->SetWidth(wrapper.ReadInteger(s, "Width", band->Width()));
      bands.emplace_back(wrapper.ReadInteger(s, "Index", band->Index()), band);
    }
    std::stable_sort(bands.begin(), bands.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t k = 0; k < bands.size(); k++) bands[k].second->SetIndex(static_cast<Integer>(k));

    // Columns: what each shows and where it stands in the list...
    const std::vector<TdxTreeListColumn*> columns = FColumns;
    std::vector<std::pair<Integer, TdxTreeListColumn*>> order;
    for (TdxTreeListColumn* column : columns) {
      if (column->Name().empty()) {
        order.emplace_back(column->GetIndex(), column);
        continue;
      }
      const String s = section + ColumnSection + column->Name();
      const bool visible = wrapper.ReadBool(s, "Visible", column->Visible());
      column->SetVisible(visible);
      if (auto* dbColumn = dynamic_cast<TdxDBTreeListColumn*>(column)) {
        Integer level = wrapper.ReadInteger(s, "GroupIndex", dbColumn->GroupIndex());
        if (level != dbColumn->GroupIndex()) dbColumn->SetGroupIndex(level);
        // Ungrouping shows a column: one stored hidden stays hidden.
        if (dbColumn->Visible() != visible) dbColumn->SetVisible(visible);
      }
      column->SetWidth(wrapper.ReadInteger(s, "Width", column->Width()));
      Integer sorted = wrapper.ReadInteger(s, "Sorted", static_cast<Integer>(column->Sorted()));
      if (sorted >= static_cast<Integer>(csNone) && sorted <= static_cast<Integer>(csUp))
        column->SetSorted(static_cast<TdxTreeListColumnSort>(sorted));
      SetColumnLoadedSortOrder(column, wrapper.ReadInteger(s, "SortedOrder", -1));
      order.emplace_back(wrapper.ReadInteger(s, "Index", column->GetIndex()), column);
    }
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t k = 0; k < order.size(); k++) order[k].second->SetIndex(static_cast<Integer>(k));

    // ...then where it stands in the header, with one change for all.
    LockColumnLayout();
    try {
      for (TdxTreeListColumn* column : columns) {
        if (column->Name().empty()) continue;
        const String s = section + ColumnSection + column->Name();
        column->SetBandIndex(wrapper.ReadInteger(s, "BandIndex", column->BandIndex()));
        column->SetRowIndex(wrapper.ReadInteger(s, "RowIndex", column->RowIndex()));
        Integer stored = wrapper.ReadInteger(s, "StoredRowIndex", column->StoredRowIndex());
        SetColumnStoredRowIndex(column, std::clamp<Integer>(stored, 0, std::max<Integer>(HeaderPanelMaxRowCount() - 1, 0)));
      }
    } catch (...) {
      UnlockColumnLayout();
      throw;
    }
    UnlockColumnLayout();
  } catch (...) {
    close();
    throw;
  }
  close();
}
