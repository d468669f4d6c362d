// The toolkit's message table: texts by string-table number.
#pragma once

#include "platform/System.h"

// Numbers of the texts the toolkit raises or shows itself.
constexpr Integer SDCPrintSelectedBlock = 65344;
// From here on the numbers are not in ascending order: 65385 is followed by 65396, and SDCUndo
// goes back to 65363. Look through the whole list before giving a new text its number, because the
// compiler accepts two names with the same value and both would then show the same text.
constexpr Integer SDCScope = 65376;
constexpr Integer SDCGlobal = 65377;
constexpr Integer SDCSelectedText = 65378;
constexpr Integer SDCOrigin = 65379;
constexpr Integer SDCFromCursor = 65380;
constexpr Integer SDCEntireScope = 65381;
constexpr Integer SDCReplaceAll = 65382;
constexpr Integer SDCFind = 65385;
constexpr Integer SDCOptions = 65396;
constexpr Integer SDCTextToFind = 65399;
constexpr Integer SDCReplaceWith = 65400;
constexpr Integer SDCCaseSensitive = 65401;
constexpr Integer SDCWholeWordsOnly = 65402;
constexpr Integer SDCRegularExpressions = 65403;
constexpr Integer SDCPromptOnReplace = 65404;
constexpr Integer SDCDirection = 65405;
constexpr Integer SDCForward = 65406;
constexpr Integer SDCBackward = 65407;
constexpr Integer SDCUndo = 65363;
constexpr Integer SDCCut = 65364;
constexpr Integer SDCCopy = 65365;
constexpr Integer SDCPaste = 65366;
constexpr Integer SDCOK = 65367;
constexpr Integer SDCCancel = 65368;
constexpr Integer SDCHelp = 65369;
constexpr Integer SDCReaderError = 65383;
constexpr Integer SDCIgnoreAll = 65384;
constexpr Integer SDCDeleteItems = 65394;
constexpr Integer SDCDelete = 65397;
constexpr Integer SDCSelectAll = 65398;
constexpr Integer SDCSearchOutsideBlock = 65408;
constexpr Integer SDCSearchNotFound = 65409;
constexpr Integer SDCReplaceThis = 65410;
constexpr Integer SDCTypeNotSupported = 65411;
// DCMessage treats this number specially: it puts a carriage return and line feed before the
// loaded text unless that text is empty. A break added to the stored text as well would show up as
// a second one.
constexpr Integer SDCErrorCode = 65412;
constexpr Integer SDCCantOpenForWriting = 65413;
constexpr Integer SDCCantMapFile = 65414;
constexpr Integer SDCCantMapView = 65415;
constexpr Integer SDCInvalidFileFormat = 65416;
constexpr Integer SDCNoResources = 65417;
constexpr Integer SDCResourceNotFound = 65418;
constexpr Integer SDCCantCreateTempName = 65424;
constexpr Integer SDCModified = 65425;
constexpr Integer SDCInsert = 65426;
constexpr Integer SDCOverwrite = 65427;
constexpr Integer SDCErrorReadingProps = 65428;
constexpr Integer SDCDuplicateItem = 65429;
constexpr Integer SDCGoToLineNumber = 65431;
constexpr Integer SDCEnterNewLineNumber = 65432;
constexpr Integer SDCErrorReadingForm = 65433;
constexpr Integer SDCFindText = 65434;
constexpr Integer SDCReplaceText = 65435;
constexpr Integer SDCObjectExplorer = 65436;
// These three and SDCUndo to SDCHelp further up together fill 65360 to 65369 without a gap.
constexpr Integer SDCSmalIcon = 65360;
constexpr Integer SDCList = 65361;
constexpr Integer SDCReport = 65362;
constexpr Integer SDCRefresh = 65386;
constexpr Integer SDCOneLevelUp = 65387;
constexpr Integer SDCAddItem = 65388;
constexpr Integer SDCAddSubItem = 65389;
constexpr Integer SDCDeleteItem = 65390;
constexpr Integer SDCLargeIcon = 65391;
constexpr Integer SDCStayOnTop = 65395;
constexpr Integer SDCColumnsEditor = 65419;
constexpr Integer SDCSectionsEditor = 65420;
constexpr Integer SDCPanelsEditor = 65421;
constexpr Integer SDCMenuDesigner = 65422;
constexpr Integer SDCBandsEditor = 65423;
constexpr Integer SDCProperties = 65437;
constexpr Integer SDCEditSources = 65449;
constexpr Integer SDCSearchBlockInvalid = 65439;
constexpr Integer SDCKeyClassic = 65444;
constexpr Integer SDCKeyBrief = 65445;
constexpr Integer SDCKeyEpsilon = 65446;
constexpr Integer SDCKeyVisualStudio = 65447;
constexpr Integer SDCKeyIDEInspector = 65448;
constexpr Integer SDCAtLineChar = 65450;
constexpr Integer SDCTokenListEmpty = 65451;
constexpr Integer SDCErrorUpdatingResource = 65452;
constexpr Integer SDCErrorInPropStream = 65453;
constexpr Integer SDCCantDeleteFile = 65454;
constexpr Integer SDCCantRenameFile = 65455;

// The lowest number in the list. Windows stores string tables in blocks of sixteen and 65344 is 16
// * 4084, so the range up to SDCLastMessage, 112 numbers, fills exactly seven blocks. Not each
// number in between has a name: 65370 to 65375, for example, have none.
constexpr Integer SDCFirstMessage = 65344;
// The highest number in the list, itself included in the range. A text added above it has to move
// this bound, and string numbers end at 65535.
constexpr Integer SDCLastMessage = 65455;

// The text of a toolkit message; empty for a number the table does not hold.
String DCMessage(Integer Ident);
