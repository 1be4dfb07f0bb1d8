#pragma once
// The classes of this library that headers name without needing their definitions.

class TSynHelperHighlighter;
class TZEPHCardViewSubClass;
class TZEPHFontPickerValueAdapter;
class TZEPHSEDesktopTabs;
class TZEPHSEPicker;
class TZEPHSEPickerItem;
class TZEPHSEPlaceInfoEditorForm;
class TZEPHSERuler;
class TZEPHSESkinImagePreview;
class TZEPHSETextureEditorValueAdapter;
class TdmSkinEditorData;
