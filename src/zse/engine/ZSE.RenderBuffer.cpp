/*
 * Off-screen paint surfaces for the engine. The base class builds the compound jobs (blend modes,
 * layers, masked painting, scaled output) from a few primitives such as clip, origin, copy and
 * stretch. The GDI class supplies those primitives on the buffer's device context and hands filled
 * shapes and frames to a shared 2D render. Layers and masks follow one path: push a clip, paint
 * into a second buffer whose origin is shifted to the caller's coordinates, then put the result
 * back. A clip push that returns false means there is nothing to draw and nothing to pop; a
 * successful one is popped on exceptions too.
 */
#include "zse/engine/ZSE.RenderBuffer.h"

#include "os/OS.Gdi.h"
#include "os/OS.Regions.h"
#include "rtl/RTL.Numbers.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/graphics/ZCL.Graphics.Font.h"
#include "zcl/graphics/ZCL.Graphics.Render.Cairo.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zcl/graphics/ZCL.Graphics.TextLayout.h"
#include "zcl/ui/ZCL.UI.Resources.Texture.h"

namespace {
// Null stands for the GDI buffer; ClassOfBuffer makes that choice at each call, so a change
// affects only buffers made afterwards.
TClass GBufferClass = nullptr;

// Copies (or stretches) Source's SourceRect into Dest's DestRect, replacing the pixels.
void CopyPixels(HDC Dest, const TRect& DestRect, TZCLDib* Source, const TRect& SourceRect, bool Smooth) {
  if (Source == nullptr || Source->Empty() || DestRect.IsEmpty() || SourceRect.IsEmpty()) return;
  // Equal sizes need no resampling, so Smooth matters only for the stretch further down.
  if (DestRect.Width() == SourceRect.Width() && DestRect.Height() == SourceRect.Height()) {
    BitBlt(Dest, DestRect.Left, DestRect.Top, DestRect.Width(), DestRect.Height(), Source->GetDC(), SourceRect.Left,
           SourceRect.Top, SRCCOPY);
    return;
  }
  // HALFTONE averages source pixels, while COLORONCOLOR simply drops or repeats them. The previous
  // mode is put back because the device context outlives this call.
  const int oldMode = SetStretchBltMode(Dest, Smooth ? HALFTONE : COLORONCOLOR);
  StretchBlt(Dest, DestRect.Left, DestRect.Top, DestRect.Width(), DestRect.Height(), Source->GetDC(), SourceRect.Left,
             SourceRect.Top, SourceRect.Width(), SourceRect.Height(), SRCCOPY);
  SetStretchBltMode(Dest, oldMode);
}

// Runs Proc with the shared 2D render painting on DC.
template <class F>
void WithRender(HDC DC, F&& Proc) {
  // One render serves every caller, so EndPaint must run even when Proc throws; otherwise the
  // render would stay bound to this DC.
  TZCLCairoPaintCanvas* render = SharedPaintRender();
  render->BeginPaint(DC);
  try {
    Proc(render);
  } catch (...) {
    render->EndPaint();
    throw;
  }
  render->EndPaint();
}
}  // namespace

// ---- TZSERenderBuffer ------------------------------------------------------------------------------

TClass TZSERenderBuffer::ClassOfBuffer() { return GBufferClass ? GBufferClass : TZSERenderBufferGdi::StaticClass(); }

void TZSERenderBuffer::SetClassOfBuffer(TClass Value) {
  // Checked here because New creates an instance of this class as a TZSERenderBuffer. Null passes
  // and brings the GDI buffer back.
  if (Value != nullptr && !Value->InheritsFrom(TZSERenderBuffer::StaticClass()))
    throw EInvalidCast(u"Invalid class typecast");
  GBufferClass = Value;
}

// The caller owns the result. Until Release the holder frees the buffer if Resize throws.
TZSERenderBuffer* TZSERenderBuffer::New(Integer AWidth, Integer AHeight) {
  TObjectHolder<TZSERenderBuffer> buffer(ClassOfBuffer()->Create<TZSERenderBuffer>());
  buffer->Resize(AWidth, AHeight);
  return buffer.Release();
}

void TZSERenderBuffer::Finalize() { GBufferClass = nullptr; }

HDC TZSERenderBuffer::GetHandle() { return GetDC(); }

// Normal blending goes straight to DrawBlend. The other modes work pixel by pixel on two images of
// one size, so a Dib of another size is first stretched to DestRect.
void TZSERenderBuffer::DrawDib(const TRect& DestRect, TZCLDib* Dib, Byte Alpha, TZCLBlendMode BlendMode) {
  if (Empty() || Dib == nullptr || Dib->Empty() || DestRect.IsEmpty()) return;
  // A mode at or past BlendModeCount is drawn as normal, which keeps the index into BlendFunctions
  // within the table.
  if (BlendMode == bmNormal || BlendMode >= BlendModeCount) {
    Dib->DrawBlend(GetCanvas(), DestRect, Alpha, false);
    return;
  }
  if (Dib->GetWidth() == DestRect.Width() && Dib->GetHeight() == DestRect.Height()) {
    // Only the destination rectangle is blended, on a copy.
    TObjectHolder<TZSERenderBuffer> temp(New(DestRect.Width(), DestRect.Height()));
    // The blend function takes no position, so the target area is moved to (0, 0): a DestRect of
    // (10, 10, 30, 30) becomes a 20 x 20 copy, blended whole and written back at (10, 10).
    temp->DrawBuffer(this, DestRect, TPoint(0, 0));
    BlendFunctions[BlendMode](temp.Get(), Dib, Alpha);
    DrawBuffer(temp.Get(), temp->ClientRect(), DestRect.TopLeft());
    return;
  }
  TObjectHolder<TZSERenderBuffer> scaled(New(DestRect.Width(), DestRect.Height()));
  scaled->Reset();
  scaled->StretchBuffer(Dib, Dib->ClientRect(), scaled->ClientRect(), false);
  // The scaled copy now has exactly DestRect's size, so this second call takes the branch above
  // and goes no deeper.
  DrawDib(DestRect, scaled.Get(), Alpha, BlendMode);
}

void TZSERenderBuffer::PrepareForPaint(const TRect& R) {
  Resize(R.Width(), R.Height());
  Reset();
}

// The painter keeps using the caller's coordinates: for R = (40, 20, 140, 70) the buffer is 100 x
// 50 and the point (40, 20) is its pixel (0, 0).
void TZSERenderBuffer::PaintInto(const TRect& R, const TZSERenderBufferPainter& Painter) {
  PrepareForPaint(R);
  // R's top-left lands on the buffer's first pixel.
  MoveOrigin(-R.Left, -R.Top);
  try {
    Painter(this);
  } catch (...) {
    RestoreOrigin(TPoint(0, 0));
    throw;
  }
  // The origin returns to zero, not to a saved value, so PaintInto must not be nested on the same
  // buffer.
  RestoreOrigin(TPoint(0, 0));
}

// No origin shift here: the painter gets the buffer's own rectangle, starting at (0, 0), and must
// draw relative to it.
void TZSERenderBuffer::PaintIntoBounds(const TRect& R, const TZSERenderBufferBoundsPainter& Painter) {
  PrepareForPaint(R);
  Painter(this, ClientRect());
}

void TZSERenderBuffer::PaintIntoAt(const TRect& R, const TZSERenderBufferOriginPainter& Painter) {
  PrepareForPaint(R);
  Painter(this, TPoint(0, 0));
}

void TZSERenderBuffer::DrawTextureClipped(const TRect& R, TZCLResourceTexture* Texture, Integer FrameIndex,
                                          const TRect& ClipRect) {
  TZSERenderBufferClipState state;
  if (!ClipPush(ClipRect, state)) return;
  try {
    DrawTexture(R, Texture, FrameIndex, 255);
  } catch (...) {
    ClipPop(state);
    throw;
  }
  ClipPop(state);
}

void TZSERenderBuffer::FillRectClipped(const TRect& R, TAlphaColor Color, const TRect& ClipRect) {
  TZSERenderBufferClipState state;
  if (!ClipPush(ClipRect, state)) return;
  try {
    FillRect(R, Color);
  } catch (...) {
    ClipPop(state);
    throw;
  }
  ClipPop(state);
}

void TZSERenderBuffer::PaintLayer(const TRect& ClipRect, bool CopyBack, bool WithBackground,
                                  const TZSERenderBufferCanvasPainter& Painter) {
  // The lambda takes a buffer, which selects the other overload. Holding Painter by reference is
  // enough because the layer is painted before the call returns.
  PaintLayer(ClipRect, CopyBack, WithBackground, [&Painter](TZSERenderBuffer* Layer) { Painter(Layer->GetCanvas()); });
}

void TZSERenderBuffer::PaintLayer(const TRect& ClipRect, bool CopyBack, bool WithBackground,
                                  const TZSERenderBufferPainter& Painter) {
  TZSERenderBufferClipState state;
  TRect box;
  // The box is what remains visible of ClipRect, and the layer is only that large. If ClipRect is
  // (0, 0, 200, 100) and the clip already in force is (50, 0, 120, 100), the layer is 70 x 100 and
  // its origin moves by -50.
  if (!ClipPush(ClipRect, state, &box)) return;
  try {
    TObjectHolder<TZSERenderBuffer> layer(New(box.Width(), box.Height()));
    layer->Reset();
    if (WithBackground) layer->DrawBuffer(this, box, TPoint(0, 0));
    layer->MoveOrigin(-box.Left, -box.Top);
    try {
      Painter(layer.Get());
    } catch (...) {
      layer->RestoreOrigin(TPoint(0, 0));
      throw;
    }
    // This must come before the layer is copied: its ClientRect starts at (0, 0) and would read
    // shifted pixels under the moved origin.
    layer->RestoreOrigin(TPoint(0, 0));
    if (CopyBack) {
      // DrawBuffer replaces the target's pixels instead of blending them, so the layer is made
      // opaque first. Without CopyBack the layer's own alpha decides what shows.
      layer->MakeOpaque();
      DrawBuffer(layer.Get(), layer->ClientRect(), box.TopLeft());
    } else {
      DrawDib(box, layer.Get(), 255, bmNormal);
    }
  } catch (...) {
    ClipPop(state);
    throw;
  }
  ClipPop(state);
}

// Paints through the shape of a texture frame. The buffer has ClipRect's full size even when only
// part is visible, so the mask fits the whole frame and can be reused. Cache may come in null;
// afterwards the caller owns the buffer left in it.
void TZSERenderBuffer::PaintMasked(const TRect& ClipRect, TZCLResourceTexture* Texture, Integer FrameIndex,
                                   TZSERenderBuffer*& Cache, bool WithBackground,
                                   const TZSERenderBufferPainter& Painter) {
  TZSERenderBufferClipState state;
  TRect visible;
  if (!ClipPush(ClipRect, state, &visible)) return;
  // The cache leaves the caller's hands while it is in use, so a failure cannot leave it half made.
  TObjectHolder<TZSERenderBuffer> buffer(Cache);
  Cache = nullptr;
  try {
    const TRect local(0, 0, ClipRect.Width(), ClipRect.Height());
    if (!buffer) {
      buffer.Reset(New(local.Width(), local.Height()));
    } else if (buffer->UpdateSize(local)) {
      // A mask belongs to the size it was made for, so a resized buffer drops it.
      buffer->ResetMask();
    }
    if (TZCLSkinImage* image = Texture ? Texture->GetCurrentImage() : nullptr) buffer->PrepareMask(image, FrameIndex);
    if (WithBackground)
      buffer->DrawBuffer(this, ClipRect, TPoint(0, 0));
    else
      buffer->Reset();
    // The visible area in the buffer's own pixels: with ClipRect (100, 50, 300, 150) and visible
    // (100, 50, 200, 150), part is (0, 0, 100, 100). It is pushed before the origin moves, since
    // it is already in buffer coordinates.
    TRect part = visible;
    part.Offset(-ClipRect.Left, -ClipRect.Top);
    TZSERenderBufferClipState inner;
    if (buffer->ClipPush(part, inner)) {
      buffer->MoveOrigin(-ClipRect.Left, -ClipRect.Top);
      try {
        Painter(buffer.Get());
      } catch (...) {
        buffer->RestoreOrigin(TPoint(0, 0));
        buffer->ClipPop(inner);
        throw;
      }
      buffer->RestoreOrigin(TPoint(0, 0));
      buffer->ClipPop(inner);
    }
    buffer->ApplyMask(&part);
    buffer->SetDirty(false);
    // Only part was painted and masked, yet the whole buffer is drawn: the clip pushed at the
    // start keeps the rest off the target.
    DrawDib(ClipRect, buffer.Get(), 255, bmNormal);
    Cache = buffer.Release();
  } catch (...) {
    ClipPop(state);
    throw;
  }
  ClipPop(state);
}

// R is in this buffer's coordinates. The whole buffer is stretched and a clip on Target limits
// what changes.
void TZSERenderBuffer::DrawScaled(TZSERenderBuffer* Target, const TRect& R) {
  if (Target == nullptr || Empty() || Target->Empty()) return;
  const Integer w = GetWidth(), h = GetHeight(), tw = Target->GetWidth(), th = Target->GetHeight();
  // One extra pixel on each side covers the rounding of MulDiv. From a width of 100 to 150, Left
  // 10 gives 15 - 1 = 14, and Right 31 gives 46.5, rounded to 47, + 1 = 48.
  const TRect mapped(MulDiv(R.Left, tw, w) - 1, MulDiv(R.Top, th, h) - 1, MulDiv(R.Right, tw, w) + 1,
                     MulDiv(R.Bottom, th, h) + 1);
  TZSERenderBufferClipState state;
  if (!Target->ClipPush(mapped, state)) return;
  try {
    DrawTo(Target);
  } catch (...) {
    Target->ClipPop(state);
    throw;
  }
  Target->ClipPop(state);
}

// ---- TZSERenderBufferGdi ---------------------------------------------------------------------------

void TZSERenderBufferGdi::DrawBuffer(TZCLDib* Source, const TRect& SourceRect, const TPoint& DestPoint) {
  if (Empty()) return;
  // The target rectangle takes its size from SourceRect, so this is always the unscaled copy.
  CopyPixels(GetDC(), TRect(DestPoint, SourceRect.Width(), SourceRect.Height()), Source, SourceRect, false);
}

void TZSERenderBufferGdi::StretchBuffer(TZCLDib* Source, const TRect& SourceRect, const TRect& DestRect, bool Smooth) {
  if (Empty()) return;
  CopyPixels(GetDC(), DestRect, Source, SourceRect, Smooth);
}

void TZSERenderBufferGdi::DrawTexture(const TRect& R, TZCLResourceTexture* Texture, Integer FrameIndex, Byte Alpha) {
  if (Texture != nullptr && !Empty()) Texture->Draw(GetCanvas(), R, FrameIndex, true, Alpha);
}

void TZSERenderBufferGdi::DrawTextLayout(const TPoint& Origin, TZCLTextLayout* Layout, const TRect& ClipRect) {
  if (Layout != nullptr && !Empty()) Layout->DrawWithOrigin(GetCanvas(), ClipRect, Origin);
}

void TZSERenderBufferGdi::DrawText(const TRect& R, const String& Text, TFont* Font, TAlignment HorzAlignment,
                                   TVerticalAlignment VertAlignment, bool EndEllipsis) {
  if (Font != nullptr && !Empty()) DrawText32(GetCanvas(), R, Text, Font, HorzAlignment, VertAlignment, EndEllipsis);
}

void TZSERenderBufferGdi::DrawTextDuplicated(const TRect& R, const String& Text, const TPoint& Offset,
                                             Integer RepeatOffset, TFont* Font) {
  if (Font != nullptr && !Empty()) DrawText32Duplicated(GetCanvas(), R, Text, Offset, RepeatOffset, Font);
}

// Independent of this buffer's canvas, so text can be measured while the buffer is still empty.
TCanvas* TZSERenderBufferGdi::GetMeasurer() { return MeasureCanvas(); }

void TZSERenderBufferGdi::FillPolygon(const std::vector<TPoint>& Points, TAlphaColor Color) {
  if (Points.size() < 3 || Empty()) return;
  WithRender(GetDC(), [&](TZCL2DRender* Render) {
    Render->FillPolygon(Points.data(), static_cast<Integer>(Points.size()) - 1, Color);
  });
}

void TZSERenderBufferGdi::FillRect(const TRect& R, TAlphaColor Color) {
  if (R.IsEmpty() || Empty()) return;
  WithRender(GetDC(), [&](TZCL2DRender* Render) { Render->FillRectangle(R, Color); });
}

void TZSERenderBufferGdi::FillRoundRect(const TRect& R, TAlphaColor Color, Integer Radius) {
  if (Radius <= 0) {
    FillRect(R, Color);
    return;
  }
  if (R.IsEmpty() || Empty()) return;
  WithRender(GetDC(), [&](TZCL2DRender* Render) {
    TObjectHolder<TZCL2DRenderPath> path(Render->CreatePath());
    path->AddRoundRect(R, float(Radius), float(Radius));
    Render->SetGeometrySmoothing(2);
    Render->SetPixelOffset(1);
    Render->FillPath(path.Get(), Color);
    // The render is shared, so both settings go back to 0 for the shapes drawn after this one.
    Render->SetGeometrySmoothing(0);
    Render->SetPixelOffset(0);
  });
}

void TZSERenderBufferGdi::DrawFrame(const TRect& R, TAlphaColor Color, Integer Width, TZCL2DRenderStrokeStyle Style) {
  if (R.IsEmpty() || Width <= 0 || Empty()) return;
  WithRender(GetDC(), [&](TZCL2DRender* Render) { Render->DrawRectangle(R, Color, float(Width), Style); });
}

// Takes ownership of Region and deletes it on every path, the empty buffer included. The handle is
// also shifted in place, so the caller must not use it again.
void TZSERenderBufferGdi::FillRegion(const TRect& R, HRGN Region, TAlphaColor Color, TZCLResourceTexture* Texture,
                                     Integer FrameIndex) {
  if (Region == nullptr) return;
  HDC dc = GetDC();
  if (Empty()) {
    DeleteObject(Region);
    return;
  }
  HRGN saved = ClipRegionSave(dc);
  // The region is given in drawing coordinates; the clip lives in device pixels.
  OffsetRegionByWindowOrg(dc, Region);
  // RGN_AND keeps a clip pushed earlier in force. GDI selects a copy of the region, so the handle
  // itself still has to be deleted.
  ExtSelectClipRgn(dc, Region, RGN_AND);
  try {
    if (Texture == nullptr || Texture->IsEmpty())
      FillRect(R, Color);
    else
      DrawTexture(R, Texture, FrameIndex, 255);
  } catch (...) {
    ClipRegionPop(dc, saved);
    DeleteObject(Region);
    throw;
  }
  ClipRegionPop(dc, saved);
  DeleteObject(Region);
}

void TZSERenderBufferGdi::FillRegionData(const TRect& R, const TZCLRegionData* RegionData, TAlphaColor Color,
                                         TZCLResourceTexture* Texture, Integer FrameIndex) {
  if (RegionData == nullptr) return;
  // The region created here is freed by FillRegion.
  FillRegion(R, RegionData->CreateRegion(R), Color, Texture, FrameIndex);
}

bool TZSERenderBufferGdi::ClipPush(const TRect& R, TZSERenderBufferClipState& State, TRect* ClipBox) {
  HDC dc = GetDC();
  State = nullptr;
  if (dc == nullptr || !ClipRegionPush(dc, R, State)) return false;
  // Read after the push, so it is the bounding box of what is really visible, not R. On a false
  // return ClipBox stays untouched.
  if (ClipBox != nullptr) GetClipBox(dc, ClipBox);
  return true;
}

// State must come from a successful ClipPush on this buffer, and nested pushes are popped in
// reverse order.
void TZSERenderBufferGdi::ClipPop(TZSERenderBufferClipState State) {
  if (HDC dc = GetDC()) ClipRegionPop(dc, State);
}

bool TZSERenderBufferGdi::IsVisible(const TRect& R) {
  HDC dc = GetDC();
  return dc != nullptr && IsRectVisible(dc, R);
}

TPoint TZSERenderBufferGdi::MoveOrigin(Integer DX, Integer DY) {
  HDC dc = GetDC();
  return dc != nullptr ? MoveWindowOrg(dc, TPoint(DX, DY)) : TPoint(0, 0);
}

void TZSERenderBufferGdi::RestoreOrigin(const TPoint& P) {
  if (HDC dc = GetDC()) RestoreWindowOrg(dc, P);
}

// Fills Target's whole client area, replacing its pixels; a caller that wants less sets a clip on
// Target first, as DrawScaled does.
void TZSERenderBufferGdi::DrawTo(TZSERenderBuffer* Target) {
  if (Target == nullptr || Target->Empty() || Empty()) return;
  Target->StretchBuffer(this, ClientRect(), Target->ClientRect(), false);
}
