#pragma once
// The drawn resources under resources/RCDATA, written by the program that draws them: the brand
// box's images (BRANDBOX_IMAGE_LIGHT.bin, BRANDBOX_IMAGE_DARK.bin, BRANDBOX_SEARCH.bin) and the
// stored form of the shared dialogs data module (TDMDIALOGSDATA.txt). The units of the core must
// be running. Folder: where the files go (an existing folder).

#include "rtl/RTL.Types.h"

void WriteBrandBoxImages(const String& Folder);
void WriteDialogsDataForm(const String& Folder);
