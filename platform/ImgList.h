// Image lists: many images of one size, each with an optional mask, drawn by
// index; change links tell their users of changes; the drag image list shows
// an image that follows the mouse over a window.
#pragma once

#include <vector>

#include "platform/Graphics.h"

class TCustomImageList;

// An image list of the window system: the handle of a TCustomImageList.
using HIMAGELIST = struct HIMAGELIST__*;

// Drawing styles of ImageList_Draw (ILD_*) and overlays.
inline constexpr UINT ILD_NORMAL = 0x0000;
inline constexpr UINT ILD_TRANSPARENT = 0x0001;
inline constexpr UINT ILD_MASK = 0x0010;
inline constexpr UINT ILD_IMAGE = 0x0020;
inline constexpr UINT ILD_BLEND25 = 0x0002;
inline constexpr UINT ILD_FOCUS = ILD_BLEND25;
inline constexpr UINT ILD_BLEND50 = 0x0004;
inline constexpr UINT ILD_SELECTED = ILD_BLEND50;
inline constexpr UINT ILD_BLEND = ILD_BLEND50;
inline constexpr UINT ILD_OVERLAYMASK = 0x0F00;
inline constexpr UINT INDEXTOOVERLAYMASK(UINT i) { return i << 8; }

// The list of a handle, nullptr for a freed list.
TCustomImageList* ImageListFromHandle(HIMAGELIST handle);
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style);
// bk and fg: CLR_NONE, CLR_DEFAULT or a colour.
BOOL ImageList_DrawEx(HIMAGELIST list, int index, HDC dc, int x, int y, int dx, int dy, COLORREF bk,
                      COLORREF fg, UINT style);
int ImageList_GetImageCount(HIMAGELIST list);
BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);

// Tells one user of an image list of its changes; a freed list leaves Sender() nullptr.
class TChangeLink : public TObject {
  DECLARE_CLASS(TChangeLink, TObject)
  TChangeLink() = default;
  ~TChangeLink() override;
  TCustomImageList* Sender() const { return FSender; }
  void SetSender(TCustomImageList* value) { FSender = value; }
  virtual void Change();
  TNotifyEvent OnChange;

private:
  TCustomImageList* FSender = nullptr;
};

VELTRANE_ENUM(TDrawingStyle, dsFocus, dsSelected, dsNormal, dsTransparent);
VELTRANE_ENUM(TImageType, itImage, itMask);

inline constexpr const char* SInvalidImageSize = "Invalid image size";
inline constexpr const char* SImageIndexError = "Invalid ImageList Index";
inline constexpr const char* SReplaceImage = "Unable to Replace Image";
inline constexpr const char* SImageReadFail = "Failed to read ImageList data from stream";

class TCustomImageList : public TComponent {
  DECLARE_CLASS(TCustomImageList, TComponent)
  explicit TCustomImageList(TComponent* owner);
  // An empty list of images of that size (EInvalidOperation "Invalid image size"
  // when either is below 1).
  TCustomImageList(TComponent* owner, Integer width, Integer height);
  ~TCustomImageList() override;
  void Assign(TPersistent* source) override;

  HIMAGELIST Handle() const { return FHandle; }
  bool HandleAllocated() const { return true; }
  Integer Count() const { return Integer(FImages.size()); }
  // Changing the size empties the list.
  Integer Width() const { return FWidth; }
  void SetWidth(Integer value);
  Integer Height() const { return FHeight; }
  void SetHeight(Integer value);
  Integer AllocBy() const { return FAllocBy; }
  void SetAllocBy(Integer value) { FAllocBy = value; }
  // clNone: images are drawn transparently; a colour fills their masked parts.
  TColor BkColor() const { return FBkColor; }
  void SetBkColor(TColor value);
  // The colour focused and selected images are blended with (clNone: the highlight colour).
  TColor BlendColor() const { return FBlendColor; }
  void SetBlendColor(TColor value);
  TDrawingStyle DrawingStyle() const { return FDrawingStyle; }
  void SetDrawingStyle(TDrawingStyle value);
  TImageType ImageType() const { return FImageType; }
  void SetImageType(TImageType value);
  // Without masks every image is drawn opaque.
  bool Masked() const { return FMasked; }
  void SetMasked(bool value);
  bool ShareImages() const { return FShareImages; }
  void SetShareImages(bool value) { FShareImages = value; }

  // A bitmap wider than Width gives one image per Width pixels (a narrower rest
  // is dropped). Mask: white where transparent; nullptr: nothing transparent.
  // Answers the index of the first image added, -1 when none was.
  Integer Add(TBitmap* image, TBitmap* mask);
  // The pixels of maskColor become transparent.
  Integer AddMasked(TBitmap* image, TColor maskColor);
  Integer AddIcon(TIcon* image);
  void AddImages(TCustomImageList* value);
  void Insert(Integer index, TBitmap* image, TBitmap* mask);
  void InsertMasked(Integer index, TBitmap* image, TColor maskColor);
  void InsertIcon(Integer index, TIcon* image);
  void Replace(Integer index, TBitmap* image, TBitmap* mask);
  void ReplaceMasked(Integer index, TBitmap* newImage, TColor maskColor);
  void ReplaceIcon(Integer index, TIcon* image);
  void Delete(Integer index);
  void Move(Integer curIndex, Integer newIndex);
  void Clear();

  // Draws image Index with the list's style; a disabled image is drawn
  // embossed in the highlight and shadow colours.
  void Draw(TCanvas* canvas, Integer x, Integer y, Integer index, bool enabled = true);
  void Draw(TCanvas* canvas, Integer x, Integer y, Integer index, TDrawingStyle drawingStyle, TImageType imageType,
            bool enabled = true);
  // Overlays: up to four images (0..3) that can be drawn over another.
  bool Overlay(Integer imageIndex, Integer overlay);
  void DrawOverlay(TCanvas* canvas, Integer x, Integer y, Integer imageIndex, Integer overlay, bool enabled = true);
  // The image drawn with ILD_NORMAL onto a bitmap of the list's size.
  void GetBitmap(Integer index, TBitmap* image);
  void GetIcon(Integer index, TIcon* image);

  void RegisterChanges(TChangeLink* value);
  void UnRegisterChanges(TChangeLink* value);
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();

  // The list's own drawing (ImageList_DrawEx); out of range does nothing.
  bool DrawImage(Integer index, HDC dc, Integer x, Integer y, Integer dx, Integer dy, COLORREF bk, COLORREF fg,
                 UINT style) const;

  TNotifyEvent OnChange;

protected:
  virtual void Change();
  virtual void Initialize();
  // Form descriptions keep the images as "Bitmap": the window system's image
  // list stream (header, image bitmap, mask bitmap).
  void DefineProperties(TFiler* filer) override;
  void ReadData(TStream* stream);
  void WriteData(TStream* stream);

private:
  struct Image {
    HBITMAP Color = nullptr;  // masked pixels black
    HBITMAP Mask = nullptr;   // monochrome, white where transparent; nullptr: none
  };
  void CheckIndex(Integer index, bool allowEnd = false) const;
  std::vector<Image> Split(TBitmap* image, TBitmap* mask, bool byColor, TColor maskColor);
  void FreeImage(Image& img);
  void InsertImages(Integer index, std::vector<Image> images);
  void SetSize(Integer width, Integer height);

  HIMAGELIST FHandle;
  std::vector<Image> FImages;
  Integer FOverlays[4] = {-1, -1, -1, -1};
  Integer FWidth = 16;
  Integer FHeight = 16;
  Integer FAllocBy = 4;
  TColor FBkColor = clNone;
  TColor FBlendColor = clNone;
  TDrawingStyle FDrawingStyle = dsNormal;
  TImageType FImageType = itImage;
  bool FMasked = true;
  bool FShareImages = false;
  Integer FUpdateCount = 0;
  bool FChanged = false;
  std::vector<TChangeLink*> FClients;
};

// An image list that can show one of its images following the mouse over a
// window (the desktop for nullptr), keeping the pixels beneath it.
class TDragImageList : public TCustomImageList {
  DECLARE_CLASS(TDragImageList, TCustomImageList)
  explicit TDragImageList(TComponent* owner) : TCustomImageList(owner) {}
  TDragImageList(TComponent* owner, Integer width, Integer height) : TCustomImageList(owner, width, height) {}
  ~TDragImageList() override;

  // The image to drag and the point of it that sits under the mouse.
  bool SetDragImage(Integer index, Integer hotSpotX, Integer hotSpotY);
  TPoint GetHotSpot() const { return FHotSpot; }
  // Starts dragging over window at (x, y), window coordinates (its frame's corner is 0, 0).
  bool BeginDrag(HWND window, Integer x, Integer y);
  bool DragLock(HWND window, Integer x, Integer y);
  bool DragMove(Integer x, Integer y);
  void DragUnlock();
  bool EndDrag();
  void HideDragImage();
  void ShowDragImage();
  bool Dragging() const { return FDragging; }
  // The cursor number (the class library's cursor constants) shown while dragging.
  Smallint DragCursor() const { return FDragCursor; }
  void SetDragCursor(Smallint value);
  // Where the image shows now (window coordinates), empty when hidden.
  TRect ImageRect() const;

private:
  void Paint();
  void Restore();
  Integer FDragIndex = 0;
  TPoint FHotSpot;
  bool FDragging = false;
  bool FShown = false;
  HWND FWindow = nullptr;
  TPoint FPos;
  Smallint FDragCursor = -1;
  TPoint FSavedAt;
  HBITMAP FSaved = nullptr;
};

class TImageList : public TDragImageList {
  DECLARE_CLASS(TImageList, TDragImageList)
  explicit TImageList(TComponent* owner) : TDragImageList(owner) {}
  TImageList(TComponent* owner, Integer width, Integer height) : TDragImageList(owner, width, height) {}
  // An unowned list of images of that size.
  static TImageList* CreateSize(Integer width, Integer height) { return new TImageList(nullptr, width, height); }
};
