#pragma once
// The classes of this library that headers name without needing their definitions.

class TZSEScript;
class TzsClassVariable;
class TzsCustomHelper;
class TzsCustomVariable;
class TzsDesignator;
class TzsDesignatorItem;
class TzsExpression;
class TzsMethodHelper;
class TzsParamItem;
class TzsParser;
class TzsScript;
class TzsSetExpression;
class TzsStatement;
class TzsXMLDocument;
class TzsXMLItem;
