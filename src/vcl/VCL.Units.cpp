/*
 * Builds the table of VCL units, with the OS units placed ahead of them, and hands it out through
 * one function. Nothing is initialized here: the rows only carry pointers to each unit's init and
 * fin routines.
 */
#include "vcl/VCL.Units.h"

#include "os/OS.Units.h"
#include "vcl/VCL.Controls.h"
#include "vcl/VCL.Graphics.h"
#include "vcl/VCL.Imaging.h"
#include "vcl/VCL.ImgList.h"
#include "vcl/VCL.ActnList.h"
#include "vcl/VCL.Menus.h"
#include "vcl/VCL.Clipbrd.h"
#include "vcl/VCL.ExtCtrls.h"
#include "vcl/VCL.StdCtrls.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.SourceHighlighter.h"
#include "vcl/VCL.PascalHighlighter.h"
#include "vcl/VCL.SourceEdit.h"
#include "vcl/VCL.CompletionPopup.h"

namespace {
// A row holds a unit's name, its init routine and its fin routine, with nullptr where there is
// none: VCL.Clipbrd has only a fin, VCL.StdCtrls only an init, VCL.Units neither.
const TUnit GVclUnits[] = {
    UsesUnits(OsUnits),
    {"VCL.Units", nullptr, nullptr},
    {"VCL.Graphics", detail::GraphicsInit, detail::GraphicsFin},
    {"VCL.Imaging", detail::ImagingInit, nullptr},
    {"VCL.Controls", detail::ControlsInit, detail::ControlsFin},
    {"VCL.ImgList", detail::ImgListInit, nullptr},
    {"VCL.ActnList", detail::ActnListInit, detail::ActnListFin},
    {"VCL.Menus", detail::MenusInit, detail::MenusFin},
    {"VCL.Clipbrd", nullptr, detail::ClipbrdFin},
    {"VCL.ExtCtrls", detail::ExtCtrlsInit, nullptr},
    {"VCL.StdCtrls", detail::StdCtrlsInit, nullptr},
    {"VCL.Forms", detail::FormsInit, detail::FormsFin},
    {"VCL.SourceHighlighter", detail::SourceHighlighterInit, detail::SourceHighlighterFin},
    {"VCL.PascalHighlighter", detail::PascalHighlighterInit, nullptr},
    {"VCL.SourceEdit", detail::SourceEditInit, nullptr},
    {"VCL.CompletionPopup", detail::CompletionPopupInit, nullptr},
};
}

TUnitList VclUnits() { return GVclUnits; }
