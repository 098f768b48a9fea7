/*
 * Keeps the set of icons in a single table and builds the Icon enumeration from it. TW_ICON_LIST
 * takes the name of another macro and calls it once per row with two arguments, the enumerator and
 * the file's base name without ".svg". Whoever expands the list decides what a row turns into: the
 * enumeration below uses the first argument, and a lookup of file names could use the second from
 * the same rows, so the two cannot drift apart. The table is one logical line, so every row but
 * the last must end in a backslash, with nothing after it.
 */
#pragma once

// Every icon the client draws, with the file it is drawn from: assets/icons/<file>.svg, copied
// unchanged from the Lucide set (see LICENSE there). The enumerators are the set's own names, so
// `Icon::FileArchive` is "file-archive" wherever the set is browsed. Adding an icon is one line
// here and its file copied beside the others.
#define TW_ICON_LIST(ICON)                                                                                   \
    ICON(ArrowDownWideNarrow, "arrow-down-wide-narrow")                                                      \
    ICON(ArrowLeft, "arrow-left")                                                                            \
    ICON(ArrowUpDown, "arrow-up-down")                                                                       \
    ICON(ArrowUpNarrowWide, "arrow-up-narrow-wide")                                                          \
    ICON(AtSign, "at-sign")                                                                                  \
    ICON(Ban, "ban")                                                                                         \
    ICON(Brush, "brush")                                                                                     \
    ICON(CalendarDays, "calendar-days")                                                                      \
    ICON(Camera, "camera")                                                                                   \
    ICON(Check, "check")                                                                                     \
    ICON(ChevronDown, "chevron-down")                                                                        \
    ICON(ChevronLeft, "chevron-left")                                                                        \
    ICON(ChevronRight, "chevron-right")                                                                      \
    ICON(ChevronsRight, "chevrons-right")                                                                    \
    ICON(ChevronUp, "chevron-up")                                                                            \
    ICON(CircleCheck, "circle-check")                                                                        \
    ICON(CircleX, "circle-x")                                                                                \
    ICON(Clapperboard, "clapperboard")                                                                       \
    ICON(ClipboardList, "clipboard-list")                                                                    \
    ICON(Clock, "clock")                                                                                     \
    ICON(Copy, "copy")                                                                                       \
    ICON(Crop, "crop")                                                                                       \
    ICON(Download, "download")                                                                               \
    ICON(Ellipsis, "ellipsis")                                                                               \
    ICON(EllipsisVertical, "ellipsis-vertical")                                                              \
    ICON(Eraser, "eraser")                                                                                   \
    ICON(ExternalLink, "external-link")                                                                      \
    ICON(Eye, "eye")                                                                                         \
    ICON(EyeOff, "eye-off")                                                                                  \
    ICON(File, "file")                                                                                       \
    ICON(FileArchive, "file-archive")                                                                        \
    ICON(FileImage, "file-image")                                                                            \
    ICON(FileText, "file-text")                                                                              \
    ICON(Folder, "folder")                                                                                   \
    ICON(FolderCheck, "folder-check")                                                                        \
    ICON(FolderOpen, "folder-open")                                                                          \
    ICON(FolderPlus, "folder-plus")                                                                          \
    ICON(Funnel, "funnel")                                                                                   \
    ICON(GripVertical, "grip-vertical")                                                                      \
    ICON(History, "history")                                                                                 \
    ICON(Image, "image")                                                                                     \
    ICON(ImagePlus, "image-plus")                                                                            \
    ICON(LayoutGrid, "layout-grid")                                                                          \
    ICON(List, "list")                                                                                       \
    ICON(ListChecks, "list-checks")                                                                          \
    ICON(MapPin, "map-pin")                                                                                  \
    ICON(MessageSquare, "message-square")                                                                    \
    ICON(MessageSquareText, "message-square-text")                                                           \
    ICON(Minus, "minus")                                                                                     \
    ICON(Paperclip, "paperclip")                                                                             \
    ICON(Pencil, "pencil")                                                                                   \
    ICON(Pin, "pin")                                                                                         \
    ICON(Play, "play")                                                                                       \
    ICON(Plus, "plus")                                                                                       \
    ICON(Redo2, "redo-2")                                                                                    \
    ICON(RefreshCw, "refresh-cw")                                                                            \
    ICON(Reply, "reply")                                                                                     \
    ICON(RotateCcw, "rotate-ccw")                                                                            \
    ICON(RotateCw, "rotate-cw")                                                                              \
    ICON(Search, "search")                                                                                   \
    ICON(Send, "send")                                                                                       \
    ICON(SendHorizontal, "send-horizontal")                                                                  \
    ICON(Smile, "smile")                                                                                     \
    ICON(Square, "square")                                                                                   \
    ICON(SquareCheck, "square-check")                                                                        \
    ICON(SquarePlus, "square-plus")                                                                          \
    ICON(StickyNote, "sticky-note")                                                                          \
    ICON(Trash2, "trash-2")                                                                                  \
    ICON(TriangleAlert, "triangle-alert")                                                                    \
    ICON(Type, "type")                                                                                       \
    ICON(Undo2, "undo-2")                                                                                    \
    ICON(Upload, "upload")                                                                                   \
    ICON(User, "user")                                                                                       \
    ICON(Users, "users")                                                                                     \
    ICON(X, "x")                                                                                             \
    ICON(ZoomIn, "zoom-in")                                                                                  \
    ICON(ZoomOut, "zoom-out")

// The values follow the order of the rows and start at 0: ArrowDownWideNarrow is 0, ArrowLeft is
// 1, Check is 9. Inserting or moving a row renumbers those after it, so a number should not be
// stored or sent where it must outlive a build. There is no entry for "no icon", and a
// value-initialised Icon{} is ArrowDownWideNarrow. Being a scoped enumeration, it lets short names
// such as File, List, Type and X stand without clashing with other types, but using a value as an
// index needs an explicit cast.
enum class Icon {
// Turns a row into its enumerator and a comma, and drops the file name. ICON(ArrowLeft,
// "arrow-left") becomes "ArrowLeft,". The first argument must therefore be a valid C++ identifier,
// which is why "trash-2" is listed as Trash2. Two rows with the same enumerator fail to compile,
// while a repeated or misspelt file name passes unnoticed here.
#define TW_ICON_ENUMERATOR(name, file) name,
    // Expands to all the enumerators in table order, ending with "ZoomOut,"; C++ allows that
    // trailing comma. The helper macro is needed only for this expansion and is undefined right
    // after it, so its name does not leak into the files that include this header. TW_ICON_LIST
    // itself stays defined for further expansions. An enumerator that is also the name of an
    // object-like macro included earlier would be replaced during this step, so a new row should
    // avoid such names.
    TW_ICON_LIST(TW_ICON_ENUMERATOR)
#undef TW_ICON_ENUMERATOR
};
