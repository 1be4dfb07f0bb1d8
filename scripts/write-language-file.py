#!/usr/bin/env python3
"""Writes Langs/English.lng, the English language file, from the texts built into the program: every
text that the sources ask for with a literal section and key (LangGet), and every message they
ask for by number (ZEPHSEMessage and ZEPHSEMessagePart with their built-in texts, LangGetMsg and
LangGetMsgPart from the editor's table "MSG", LangGetPlayerMsg and LangGetPlayerMsgPart, with or
without a built-in text, from the player's table "ZEPH.MSG"), with the built-in default as its value, so that loading the file changes nothing, and the English
captions of CAPTIONS where a built-in text is an identifier or misspelt, and the data library's field
captions (read by the field's name) for every field the sources create. The header carries the
name, the language identifier (1033) and a 16 x 16 icon drawn here.

    write-language-file.py           writes the file
    write-language-file.py --check   fails when the file is not what the sources give now, when
                                     a text the program asks for is missing from it, or when two
                                     places give one key different built-in texts (the file can
                                     hold only one of them, and loading it would change the other),
                                     or when the player's units read the editor's table "MSG"
                                     (the two number their messages differently)
"""
import os
import re
import struct
import sys
import zlib

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
TARGET = os.path.join(ROOT, "Langs", "English.lng")

STRING = r'u"((?:[^"\\]|\\.)*)"'
# LangGet(u"Section", u"Key", default) with a literal default (or an empty one).
LANG_GET = re.compile(r'\bLangGet\(\s*' + STRING + r'\s*,\s*' + STRING + r'\s*,\s*(?:' + STRING + r'|String\(\))\s*\)')
# ZEPHSEMessage(12, u"text") and ZEPHSEMessagePart(12, index, u"a|b"): the built-in text is the
# literal last argument; LangGetPlayerMsg(Part) likewise for the player's table.
EDITOR_MESSAGE = re.compile(r'\bZEPHSEMessage(?:Part)?\(\s*(\d+)\s*,\s*(?:[^,()"]+,\s*)?((?:' + STRING + r'\s*)+)\)')
PLAYER_DEFAULT = re.compile(r'\bLangGetPlayerMsg(?:Part)?\(\s*(\d+)\s*,\s*(?:[^,()"]+,\s*)?((?:' + STRING + r'\s*)+)\)')
MESSAGE = re.compile(r'\bLangGetMsg(?:Part)?\(\s*(\d+)\b')
PLAYER_MESSAGE = re.compile(r'\bLangGetPlayerMsg(?:Part)?\(\s*(\d+)\b')
# Any read of the editor's table, numbered or not.
EDITOR_TABLE = re.compile(r'\b(?:LangGetMsg(?:Part)?|ZEPHSEMessage(?:Part)?)\(|\bLangGet\(\s*u"MSG"')
PLAYER_SECTION = "ZEPH.MSG"
# English captions for built-in texts that are identifiers or misspelt, and for keys read with an
# empty default that also name a component (an empty entry would blank its caption): the program
# keeps its built-in texts, the English file shows these instead.
CAPTIONS = {
    ("ZEPHSECustomProvidersEditorDialog", "acMap"): "Binding Map",
    ("ZEPHSEScriptEditorForm", "btnParams"): "Parameters",
    ("ZEPHSEMainForm", "acCopyResources"): "Copy Resources",
    ("ZEPHSEMainForm", "acCopySpecial"): "Copy Special...",
    ("ZEPHSEMainForm", "acEmbededFonts"): "Embedded Fonts",
    ("ZEPHSEMainForm", "acGuidelinesAdd"): "Add Guideline...",
    ("ZEPHSEMainForm", "acGuidelinesToggle"): "Show Guidelines",
    ("ZEPHSEMainForm", "acHelpCompatibilityMode"): "Compatibility Mode",
    ("ZEPHSEMainForm", "acRename"): "Rename...",
    ("ZEPHSEMainForm", "miAdjustToTexture"): "Adjust to Texture",
    ("ZEPHSEMainForm", "miDelete"): "Delete",
    ("ZEPHSEMainForm", "miWindow3"): "Debug Messages",
}
EDITOR_FOLDERS = ("src/zephse/", "src/app/")
# Reads whose section the code computes, by the folder of the reading unit and the expression, with
# the sections the program passes there.
COMPUTED_SECTIONS = {
    ("src/zeph/datalibrary/", "FLocalizationSection"): ("ZEPHML.Controls",),
}
# A read with a literal key, no built-in text (an empty default) and a section that is not a literal.
COMPUTED_READ = re.compile(r'\bLangGet\(\s*([A-Za-z_][\w:.>-]*(?:\(\))?)\s*,\s*' + STRING + r'\s*,\s*(?:u""|String\(\))\s*\)')
# A data library's field captions: LangGet(u"Section", field->GetName(), ...) reads one key per field
# name, and the fields are the ones the sources create with a literal name.
FIELD_CAPTION_READ = re.compile(r'\bLangGet\(\s*' + STRING + r'\s*,\s*\w+->GetName\(\)')
FIELD_CREATED = re.compile(r'\bCreate<TZDL\w*Field>\(\s*' + STRING)
# English captions of fields whose name is an identifier (the name is the built-in caption).
FIELD_CAPTIONS = {
    "FileName": "File Name",
    "FileSize": "File Size",
    "Mark": "Rating",
}
# A form's own texts: GetLocalizedText(u"Key"), GetLocalizedTextPart(u"Key", n), or a choice of keys.
FORM_READ = re.compile(r'\bGetLocalizedText(?:Part)?\(((?:[^()"]|' + STRING + r'|\([^()]*\))*)\)')
FORM_SECTION = (re.compile(r'GetLocalizedSection\(\)\s*override\s*\{\s*return\s+' + STRING),
                re.compile(r'\bSetName\(\s*u"(ZEPH\w+)"\s*\)'),
                re.compile(r'\bkSection\s*=\s*' + STRING))
# Action texts (section "Actions", no built-in text): GetActionText(u"Key") and
# GetActionText(u"Group", u"Name") read "Key" and "Group.Name"; the skin forms' menu (FormText) and
# the scenes' hints (HintPart) read "Form." + a literal name.
ACTION_READ = re.compile(r'\bGetActionText\(\s*' + STRING + r'\s*(?:,\s*' + STRING + r'\s*)?\)')
FORM_ACTION_READ = re.compile(r'\b(?:FormText|HintPart)\(\s*' + STRING)
# Action keys whose name the code takes from a scene service's own name.
ACTION_KEYS = (("Actions", "Form.Pin"), ("Actions", "Form.StayOnTop"))
# English texts of keys the program reads with no built-in text: an empty entry would show blank.
TEXTS = {
    ("Actions", "Form.AutoHide"): "Auto Hide",
    ("Actions", "Form.DoMaximize"): "Maximize",
    ("Actions", "Form.DockTo"): "Dock To",
    ("Actions", "Form.DockToEdges"): "Left|Right|Top|Bottom",
    ("Actions", "Form.Fixed"): "Fixed",
    ("Actions", "Form.Float"): "Float",
    ("Actions", "Form.LockPlacement"): "Lock Position",
    ("Actions", "Form.Maximize"): "Maximize %s|Restore %s",
    ("Actions", "Form.Pin"): "Keep %s Visible",
    ("Actions", "Form.StayOnTop"): "Stay on Top",
    ("Actions", "Form.Undock"): "Normal Window",
    ("Actions", "Form.Visible"): "Show %s|Hide %s",
    ("Actions", "QuickSearch"): "Search",
    ("Actions", "Tabs.ScrollDown"): "Previous Tabs",
    ("Actions", "Tabs.ScrollUp"): "Next Tabs",
    ("Actions", "Visuals.VisualMenu"): "Visualization Menu",
    # Read by the common dialog texts' own reader, which the patterns above do not see.
    ("CommonDialogs", "B3"): "New folder",
    ("CommonDialogs", "B4"): "Apply",
    ("CommonDialogs", "BS"): "&Yes|&No|OK|Cancel|&Abort|&Retry|&Ignore|&All|N&o to All|Yes to &All|&Help|&Close",
    ("CommonDialogs", "FolderMenu"): "&Open|Open in File &Manager|Move to &Trash",
    ("CommonDialogs", "L1"): "Browse Folder",
    ("CommonDialogs", "L2"): "Include sub-folders",
    ("CommonDialogs", "MsgBoxCaptions"): "Warning|Error|Information|Confirm",
    ("CommonDialogs", "QuickAccess"): "Quick access",
    ("CommonDialogs", "SizePrefixes"): "B|KB|MB|GB",
    ("DSPDialog", "lbPreamp"): "Preamp",
    ("OptionsFrameLang", "Caption"): "Language",
    ("OptionsFrameLang", "L2"): "Main languages",
    ("OptionsFrameLang", "L3"): "Additional languages",
    ("ZEPH", "acVisualExitFromFullScreen"): "Exit Full Screen",
    ("ZEPH", "N7"): "Scheduler",
    ("ZEPH", "N20"): "Playback Queue",
    # Hints of the statistics line (count / duration / size): the totals, what remains to be
    # played, the selection.
    ("ZEPH", "N141"): "Files / duration / size",
    ("ZEPH", "N142"): "Remaining files / duration / size",
    ("ZEPH", "N143"): "Selected files / duration / size",
    ("ZEPHML.Controls", "Customize"): "Customize...",
    ("ZEPHML.Controls", "None"): "(None)",
    ("ZEPHML.Controls", "ResetAllFilters"): "Reset All Filters",
    ("ZEPHML.Controls", "ResetFilter"): "Reset Filter",
    ("ZEPHSETextureEditorForm", "M1"): "Convert the frame layout",
    ("ZEPHSETextureEditorForm", "M2"): "Reset",
    ("ZEPHSETextureEditorForm", "M3"): "Frame:",
}

# The macro legend of the templates (subsystem 12): the submenu captions by category number
# (section "Templates.Categories") and, after each macro's name, its description (section
# "Templates", key the macro's name). The names are those registered by the template factories'
# units below; each needs a description here.
TEMPLATE_SECTION = "Templates"
TEMPLATE_CATEGORIES = {
    0: "General",
    1: "Letter Case",
    2: "Conditions",
    3: "Text",
    10: "Tags",
    11: "File",
    20: "Library",
}
TEMPLATE_UNITS = (
    "src/zcl/base/ZCL.Expressions.FormatString.cpp",
    "src/zeph/media/ZBL.FileInfo.Formatter.cpp",
    "src/zeph/media/ZEPH.FileInfo.Formatter.cpp",
    "src/zeph/media/ZTL.Editor.Tools.cpp",
    "src/zeph/playlists/ZEPH.Playlists.Storage.Helpers.cpp",
    "src/zse/providers/ZSE.Providers.PlayingFileInfo.cpp",
)
# RegisterMacro(u"Name", ...) and RegisterFunction(u"Name", ...); the rows of a macro table
# {u"Name", u"Alias" or nullptr, field or category, ...}.
TEMPLATE_REGISTERED = re.compile(r'\bRegister(?:Macro|Function(?:WithoutArgs)?)\(\s*' + STRING)
TEMPLATE_TABLE_ROW = re.compile(r'\{\s*' + STRING + r'\s*,\s*(?:u"\w+"|nullptr)\s*,\s*(?:fit|zfc)\w+')
TEMPLATE_TEXTS = {
    # general
    "Custom": " - the entry's custom text",
    "Dec": "(Value, Step) - the number less the step",
    "Inc": "(Value, Step) - the number plus the step",
    "Random": " - a random number",
    "Today": " - today's date",
    "Value": " - the value being edited",
    # letter case
    "Caps": "(Text) - every word capitalized",
    "Caps2": "(Text) - every word capitalized, other letters kept",
    "Low": "(Text) - lower case",
    "Up": "(Text) - upper case",
    # conditions
    "Case": "(Value, Match1, Result1, ...) - the result of the first match",
    "IF": "(Condition, Then, Else) - Then when the condition is not empty",
    "IFEqual": "(A, B, Then, Else) - Then when A equals B",
    "IFGreater": "(A, B, Then, Else) - Then when A is greater than B",
    "IFGreaterOrEqual": "(A, B, Then, Else) - Then when A is greater than or equal to B",
    # text
    "Char": "(Code) - the character of the code",
    "CleanTitle": "(Text) - the title cleaned of noise",
    "Detransliterate": "(Text) - Latin letters back to Cyrillic",
    "Format": "(Pattern, Value) - the value formatted",
    "Length": "(Text) - the number of characters",
    "PrefixToTail": "(Text) - a leading \"The\" or \"A\" moved to the end",
    "PrefixTrim": "(Text) - a leading \"The\" or \"A\" removed",
    "Remove": "(Text, What, ...) - the text without the given parts",
    "Replace": "(Text, What, With) - every What replaced by With",
    "ReplaceEx": "(Text, What1, With1, ...) - several replacements in turn",
    "StrCopy": "(Text, Start, Count) - Count characters from Start",
    "StrLeft": "(Text, Count) - the first characters",
    "StrPos": "(What, Text) - the position of What in the text",
    "StrRight": "(Text, Count) - the last characters",
    "StrTrim": "(Text) - without leading and trailing spaces",
    "StrTrimDiacritic": "(Text) - without diacritics",
    "Transliterate": "(Text) - Cyrillic letters in Latin",
    # tags
    "Album": " - album",
    "AlbumArtist": " - album artist",
    "AlbumGain": " - album gain",
    "Artist": " - artist",
    "BitDepth": " - bits per sample",
    "Bitrate": " - bitrate",
    "BPM": " - beats per minute",
    "Catalog": " - catalog number",
    "Channels": " - channels",
    "Comment": " - comment",
    "Composer": " - composer",
    "Conductor": " - conductor",
    "Copyright": " - copyright",
    "CueSheet": " - cue sheet",
    "DiskNumber": " - disc number",
    "DiskTotal": " - number of discs",
    "Duration": " - duration",
    "EncodedBy": " - encoded by",
    "Genre": " - genre",
    "Index": " - position in the list",
    "ISRC": " - ISRC",
    "Link": " - link",
    "Lyricist": " - lyricist",
    "Lyrics": " - lyrics",
    "Mood": " - mood",
    "Publisher": " - publisher",
    "SampleRate": " - sample rate",
    "Title": " - title",
    "Total": " - number of entries in the list",
    "TrackGain": " - track gain",
    "TrackNumber": " - track number",
    "TrackTotal": " - number of tracks",
    "Year": " - year",
    # file
    "ExtractFileExt": "(FileName) - the extension",
    "FileCreatedDate": " - date the file was created",
    "FileCreatedDateAndTime": " - date and time the file was created",
    "FileCreatedTime": " - time the file was created",
    "FileDir": " - folder of the file",
    "FileFormat": " - file format",
    "FileModifiedDate": " - date the file was modified",
    "FileModifiedDateAndTime": " - date and time the file was modified",
    "FileModifiedTime": " - time the file was modified",
    "FileName": " - file name",
    "FileParentDir": "(Levels) - the last folders of the file's path",
    "FileSize": " - file size",
    "RemoveFileExt": "(FileName) - the name without its extension",
    # the playing file (skins' templates)
    "Chapter": " - the current chapter",
    "Playlist": " - the playlist being played",
    "StationName": " - the radio station's name",
    "TimeCode": " - the playing position",
    "UserTemplate1": " - the first user template",
    "UserTemplate2": " - the second user template",
    "UserTemplate3": " - the third user template",
    "UserTemplate4": " - the fourth user template",
    "UserTemplate5": " - the fifth user template",
    # library
    "LastPlayDate": " - date last played",
    "LastPlayTime": " - time last played",
    "Mark": " - mark",
    "PlayCount": " - play count",
    "Rating": " - rating",
}


def template_names():
    """The macro and function names that the template factories register."""
    names = set()
    for unit in TEMPLATE_UNITS:
        with open(os.path.join(ROOT, unit), encoding="utf-8") as f:
            text = f.read()
        names.update(unescape(m.group(1)) for m in TEMPLATE_REGISTERED.finditer(text))
        names.update(unescape(m.group(1)) for m in TEMPLATE_TABLE_ROW.finditer(text))
    return names


def unescape(text):
    return re.sub(r'\\(.)', lambda m: {"n": "\n", "r": "\r", "t": "\t"}.get(m.group(1), m.group(1)), text)


def literal(chain):
    """The value of adjacent string literals u"a" u"b"."""
    return "".join(unescape(m.group(1)) for m in re.finditer(STRING, chain))


def sources():
    for folder, _, files in os.walk(os.path.join(ROOT, "src")):
        for name in sorted(files):
            if name.endswith((".cpp", ".h")):
                with open(os.path.join(folder, name), encoding="utf-8") as f:
                    yield os.path.relpath(os.path.join(folder, name), ROOT), f.read()


def form_section(path, text):
    """The language section of the form a unit defines: its header's GetLocalizedSection, else the
    form's name."""
    header = os.path.join(ROOT, os.path.splitext(path)[0] + ".h")
    own = open(header, encoding="utf-8").read() if os.path.exists(header) else ""
    for pattern in FORM_SECTION:
        for body in (own, text):
            m = pattern.search(body)
            if m:
                return unescape(m.group(1))
    return None


def has_fallback(flat, m):
    """Whether the code replaces an empty text of this read with its own (`x.empty() ? ...`)."""
    if flat.startswith(".empty()", m.end()):
        return True
    var = re.search(r'(\w+)\s*=\s*$', flat[max(0, m.start() - 80):m.start()])
    end = m.end()
    for _ in range(4):  # the statement and the few lines after it
        end = flat.find("\n", end + 1) if end >= 0 else -1
    return bool(var) and (var.group(1) + ".empty()") in flat[m.end():end if end >= 0 else len(flat)]


def requests():
    """texts maps (section, key) to the built-in text. A key whose default the code computes at run
    time is left out: an entry for it would replace that text. blank lists the keys read with no
    built-in text, which the file must fill; unknown the reads whose section cannot be named."""
    texts, conflicts, crossings, blank, unknown = {}, [], [], set(), []
    covered, bare = set(), set()  # form texts read with and without a fallback of the code's own

    def put(section, key, value, where):
        old = texts.get((section, key))
        if old is not None and old != value and value and old:
            conflicts.append("%s: [%s] %s is %r here and %r elsewhere" % (where, section, key, value, old))
        if old is None or not old:
            texts[(section, key)] = value

    field_sections, field_names = set(), set()
    for path, text in sources():
        flat = re.sub(r'"\s*\n\s*u"', '" u"', text)  # literals continued on the next line
        where = path.replace(os.sep, "/")
        field_sections.update(unescape(m.group(1)) for m in FIELD_CAPTION_READ.finditer(flat))
        field_names.update(unescape(m.group(1)) for m in FIELD_CREATED.finditer(flat))
        for m in LANG_GET.finditer(flat):
            put(unescape(m.group(1)), unescape(m.group(2)), unescape(m.group(3) or ""), path)
            if not m.group(3):
                blank.add((unescape(m.group(1)), unescape(m.group(2))))
        for m in COMPUTED_READ.finditer(flat):
            line = flat.count("\n", 0, m.start()) + 1
            sections = [v for (folder, expr), v in COMPUTED_SECTIONS.items()
                        if where.startswith(folder) and expr == m.group(1)]
            if not sections:
                unknown.append("%s:%d reads %r from section %s" % (path, line, unescape(m.group(2)), m.group(1)))
            for section in sum(map(list, sections), []):
                put(section, unescape(m.group(2)), "", path)
                blank.add((section, unescape(m.group(2))))
        actions = [".".join(unescape(g) for g in m.groups() if g is not None) for m in ACTION_READ.finditer(flat)]
        actions += ["Form." + unescape(m.group(1)) for m in FORM_ACTION_READ.finditer(flat)]
        for key in actions:
            put("Actions", key, "", path)
            blank.add(("Actions", key))
        for m in FORM_READ.finditer(flat):
            keys = [unescape(k) for k in re.findall(STRING, m.group(1))]
            if not keys or where.startswith("src/zcl/"):
                continue
            section = form_section(path, text)
            if section is None:
                line = flat.count("\n", 0, m.start()) + 1
                unknown.append("%s:%d reads %r from a form whose section is not named" % (path, line, keys[0]))
                continue
            for key in keys:
                (covered if has_fallback(flat, m) else bare).add((section, key))
        for m in EDITOR_MESSAGE.finditer(flat):
            put("MSG", m.group(1), literal(m.group(2)), path)
        for m in MESSAGE.finditer(flat):
            put("MSG", m.group(1), "", path)
        for m in PLAYER_DEFAULT.finditer(flat):
            put(PLAYER_SECTION, m.group(1), literal(m.group(2)), path)
        for m in PLAYER_MESSAGE.finditer(flat):
            put(PLAYER_SECTION, m.group(1), "", path)
        if not path.replace(os.sep, "/").startswith(EDITOR_FOLDERS) and not path.endswith(("ZCL.MUI.h", "ZCL.MUI.cpp")):
            for m in EDITOR_TABLE.finditer(flat):
                line = flat.count("\n", 0, m.start()) + 1
                crossings.append("%s:%d reads the editor's table: use LangGetPlayerMsg" % (path, line))
    # A form text with a fallback of the code's own needs no entry (an empty one would blank the
    # caption of a component of that name).
    for key in ACTION_KEYS:
        put(key[0], key[1], "", "a scene service")
        blank.add(key)
    for key in bare - covered:
        put(key[0], key[1], "", "a form")
        blank.add(key)
    for section in field_sections:
        for name in field_names:
            texts[(section, name)] = FIELD_CAPTIONS.get(name, name)
    for key, caption in list(CAPTIONS.items()) + list(TEXTS.items()):
        texts[key] = caption
    # The legend reads these by computed keys: one entry for each category and each registered name.
    for number, caption in TEMPLATE_CATEGORIES.items():
        texts[(TEMPLATE_SECTION + ".Categories", str(number))] = caption
    for name in template_names():
        texts[(TEMPLATE_SECTION, name)] = TEMPLATE_TEXTS.get(name, "")
        blank.add((TEMPLATE_SECTION, name))
    return texts, conflicts, crossings, blank, unknown


def icon():
    """The language's 16 x 16 icon in the program's icon container ("ZICO", version, count, then
    width, height, offset and size of each image, little-endian; the images are PNG files)."""
    rows = []
    for y in range(16):
        row = []
        for x in range(16):
            if y < 2 or y > 13:
                px = (0, 0, 0, 0)
            elif x < 7 and y < 8:
                px = (40, 62, 140, 255) if (x + y) % 3 else (236, 240, 250, 255)
            else:
                px = (196, 32, 44, 255) if (y - 2) % 4 < 2 else (246, 246, 246, 255)
            if x in (0, 15) and 2 <= y <= 13:
                px = (70, 70, 80, 255)
            if y in (2, 13):
                px = (70, 70, 80, 255)
            row += px
        rows.append(row)
    raw = b"".join(b"\0" + bytes(r) for r in rows)

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 16, 16, 8, 6, 0, 0, 0)) +
           chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    return b"ZICO" + struct.pack("<HHHHII", 1, 1, 16, 16, 8 + 12, len(png)) + png


def encode(value):
    # Line breaks are written as backslash and n, which the program reads back as CR LF.
    return value.replace("\r\n", "\n").replace("\r", "\n").replace("\n", "\\n")


def render(texts):
    lines = ["[File]", "Name=English", "Author=ZEPHSE", "LangId=1033", "VersionId=5400",
             "Icon=" + icon().hex().upper(), ""]
    sections = sorted({s for s, _ in texts}, key=lambda s: (s != "MSG", s != PLAYER_SECTION, s.lower()))
    for section in sections:
        lines.append("[%s]" % section)
        keys = [k for s, k in texts if s == section]
        keys.sort(key=lambda k: (int(k) if k.isdigit() else 1 << 30, k.lower()))
        for key in keys:
            lines.append("%s=%s" % (key, encode(texts[(section, key)])))
        lines.append("")
    return "\r\n".join(lines).encode("utf-8")


def main():
    texts, conflicts, crossings, blank, unknown = requests()
    data = render(texts)
    if "--check" not in sys.argv[1:]:
        os.makedirs(os.path.dirname(TARGET), exist_ok=True)
        with open(TARGET, "wb") as f:
            f.write(data)
        for line in conflicts:
            print("note:", line)
        return 0
    failures = []
    try:
        with open(TARGET, "rb") as f:
            shipped = f.read().decode("utf-8")
    except OSError as e:
        print("FAIL: %s" % e)
        print("0 passed, 1 failed")
        return 1
    present, section = {}, None
    for line in shipped.split("\r\n"):
        if line.startswith("[") and line.endswith("]"):
            section = line[1:-1]
        elif section and "=" in line and not line.startswith(";"):
            key, value = line.split("=", 1)
            present[(section.lower(), key.lower())] = value
    missing = [k for k in texts if (k[0].lower(), k[1].lower()) not in present]
    if missing:
        failures.append("texts the program asks for but %s lacks:\n  %s" % (
            os.path.relpath(TARGET, ROOT), "\n  ".join("[%s] %s" % k for k in sorted(missing))))
    empty = sorted(k for k in blank if (k[0].lower(), k[1].lower()) in present and not present[(k[0].lower(), k[1].lower())])
    if empty:
        failures.append("texts read with no built-in text that %s leaves empty (add them to TEXTS or TEMPLATE_TEXTS):\n  %s" % (
            os.path.relpath(TARGET, ROOT), "\n  ".join("[%s] %s" % k for k in empty)))
    if unknown:
        failures.append("texts read from a section the writer cannot name (add it to COMPUTED_SECTIONS):\n  " +
                        "\n  ".join(unknown))
    if conflicts:
        failures.append("keys with more than one built-in text:\n  " + "\n  ".join(conflicts))
    if crossings:
        failures.append("player units reading the editor's messages:\n  " + "\n  ".join(crossings))
    if shipped.encode("utf-8") != data:
        failures.append("%s is not what the sources give now: run scripts/write-language-file.py" %
                        os.path.relpath(TARGET, ROOT))
    for line in failures:
        print("FAIL:", line)
    print("%d passed, %d failed" % (5 - len(failures), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
