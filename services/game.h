// The whole running game: one plain record of fixed tables, and the shared
// types and constants every subsystem uses.
//
// Sections:
//   1. Ids and constants
//   2. Small records (colour, picture source, button rectangle, trigger, timer,
//      input state)
//   3. GameState
//   4. Accessors for the two counters kept inside buttonPicture
//
// The record holds no SDL or wxWidgets types beyond opaque pointers, so the
// simulation and the configuration language compile without any toolkit
// header.
#pragma once

#include <cstdint>

struct SDL_Surface;
struct _TTF_Font;
class ConfigEditor;
struct UndoHistory;
struct StampStore;
struct RecordingNews;
struct Recorder;

// ---------------------------------------------------------------------------
// 1. Ids and constants

typedef uint8_t ElementId;  // 0..255; 0 empty, 254 Wall, 255 Void

enum : int {
    kElementCount = 256,
    kWall = 254,              // frame value nothing can enter
    kVoid = 255,              // frame value where particles leave the world
    kMaxConfigElement = 245,  // highest id a configuration may define
    kMaxConfigGroup = 199,    // highest group index a configuration may define
    kNoGroup = 255,           // elementGroup value of an element without group
    kImmobile = 999999,       // derived weight of an element that never moves
    kMaxWeight = 30487,       // |weight| above this could let moveChance pass a Wall
    kPictureSlots = 1024,     // pictureSurface entries
    kPictureTable = 512,      // pictureKind / pictureSource entries
    kMaxPictures = 511,       // picture numbers 0..510
    kButtonIds = 610,         // buttonPicture entries
    kLastGroupSlot = 512,     // buttonPicture slot holding lastGroup
    kLastElementSlot = 513,   // buttonPicture slot holding lastElement
    kToolBase = 514,          // ButtonId of tool 0 ("circle")
    kSizeBase = 546,          // ButtonId of size 0 ("size7")
    kSliderButton = 553,      // ButtonId of the size slider ("size")
    kCommandBase = 578,       // ButtonId of command 0 ("new")
    kMaxIncludes = 255,       // files read between two resets
    kInteractionSlots = 101,  // 100 interactions plus the end mark
    kMaxInteractions = 100,
    kEventSlots = 1024,
    kTriggerSlots = 256,
    kTimerSlots = 256,
    kMaxButtons = 513,        // entries of the hit list
    kMaxWordLength = 255,     // longest name, path or keyword a configuration word may be
    kNameSize = 257,          // element and group name fields
    kEventNameSize = 256,
    kIncludeNameSize = 256,
    kStartFolderSize = 4096,  // startFolder, a path of at most PATH_MAX - 1 bytes
    kPictureSourceSize = 260,
    kFontPathSize = 4096,     // InputState::textFontPath, with its terminating 0
    kFrameOffset = 40,        // cell (x, y) is screen pixel (x + 40, y + 40)
    kWindowExtraWidth = 79,   // window width = playfield width + 79
    kWindowExtraHeight = 94,  // window height = playfield height + 94
    kSmallestPlayfield = 420, // cells each way a resize leaves at least: the menus fit beside it
};

enum PictureKind : int { kPictureFile = 1, kPictureHex = 2, kPictureText = 3 };

enum ButtonKind : int {
    kButtonElement = 1,
    kButtonGroup = 2,
    kButtonTool = 3,
    kButtonSize = 4,
    kButtonCommand = 5,
};

// The drawing tools (`drawbrush`); tool t's button has ButtonId
// kToolBase + t. Any other drawbrush value paints nothing.
enum Tool : int {
    kToolCircle = 0,      // "circle": a filled disc
    kToolRing = 1,        // "circle2": a one-pixel ring
    kToolHorizontal = 2,  // "horizontal": a line along the row above the point
    kToolVertical = 3,    // "vertical": a line down the point's column
    kToolRandom = 4,      // "random": scattered cells in a square
    kToolText = 5,        // "text": places the text cursor, paints nothing
    kToolCount = 6,
};

enum TriggerAction : int { kActionTimer = 0, kActionDrawLine = 1, kActionMove = 10 };

// ---------------------------------------------------------------------------
// 2. Small records

// One palette entry; laid out exactly like SDL_Color so the table can be
// handed to SDL_SetColors as it stands.
struct Colour {
    uint8_t r, g, b;
    uint8_t spare;  // carries nothing
};

struct PictureSource {
    char text[kPictureSourceSize];  // Text word, file name or hex digits, unshortened
    uint8_t red, green, blue;       // colour given with a HEX picture
};

// Laid out exactly like SDL_Rect.
struct ButtonRect {
    int16_t x, y;
    uint16_t w, h;
};

// Which file a configuration read found: device and inode, both 0 for a
// text or a file that was not there (those are told apart by name).
struct IncludedFile {
    uint64_t device;
    uint64_t inode;
};

struct Trigger {
    int triggerEvent;    // event index that runs this action; -1 = free slot (ends the list)
    int triggerAction;   // TriggerAction: 0 Timer, 1 Draw Line, 10 Move; others do nothing
    int triggerValue;    // Draw Line: element drawn; Timer: steps until the target fires
    int triggerArgs[6];  // Draw Line: x1 y1 x2 y2; Timer: target event; Move: x y w h destX destY
};

struct Timer {
    int timerCount;  // steps left; 0 = free slot
    int timerEvent;  // event fired when the count reaches 0
};

// What the pointer and the keyboard carry from one call to the next for the
// whole run. All zero at the start, like the rest of the record.
struct InputState {
    int releasedMask;   // buttons (1 left, 2 middle, 4 right) released by ReleaseMouseButtons, not pressed since
    int pressingMask;   // buttons whose press event is being handled; the next MouseButtons consumes them
    bool strokeStarted;                // set by the first point HandlePointer receives
    int strokeLastX, strokeLastY;      // last point painted in the playfield, window coordinates
    int strokeAnchorX, strokeAnchorY;  // last point handled anywhere, window coordinates
    char textFontPath[kFontPathSize];  // font file of the text tool; empty = "font.ttf"
};

// The player's tools beyond the menu (undo, pause, magnifier, paint only
// into empty, window zoom; screen/tools.h). All zero at the start: every
// tool is off and the game is the plain one until the player uses them.
struct ToolState {
    UndoHistory* history;  // snapshots for undo and redo; made by the first snapshot
    int resumeSpeed;       // speed a pause came from, resumed by Space; 0 = 60
    int windowScale;       // "Set windowscale": the window drawn N times; 0 or 1 = plain
    int magnifierFactor;   // zoom of the magnifier box; 0 = the box is closed
    int floor;             // "Set floor": non-zero = the frame row things fall to is Wall while the border is open
    int wholeStrokes;      // "Set wholestrokes": non-zero = a plain drag joins its samples as Shift does
    bool emptyOnly;        // brushes and text write only cells holding 0
    bool strokeSnapshot;   // the stroke being painted has its snapshot already
    bool typingSnapshot;   // the text run being typed has its snapshot already
};

enum : int {
    kInfoSize = 160,   // a description of an element or group, with its terminating 0
    kQuerySize = 32,   // letters of an element search, with the terminating 0
};

// What a world offers a player finding their way (screen/guide.h): the
// states shown on the menu, the names of buttons under the pointer, the
// element search, and the descriptions of elements and groups. All zero at
// the start and after ResetRules: a world without "Set showstates", "Set
// hovernames", "Set search" and Describe statements gets the plain menu and
// status line.
struct GuideState {
    int showStates;   // "Set showstates": non-zero outlines the running speed, flipped gravity, closed border
    int hoverNames;   // "Set hovernames": non-zero names the button under the pointer in the status line
    int searchKey;    // "Set search": non-zero lets "/" open the element search
    bool searching;   // the search is open; set by OpenSearch, cleared by CloseSearch
    char query[kQuerySize];  // letters typed into the open search, 0-terminated
    char elementInfo[kElementCount][kInfoSize];  // "Describe Element": one line each, "" none
    char groupInfo[256][kInfoSize];              // "Describe Group": one line each, "" none
    int brushOutline; // "Set brushoutline": non-zero outlines the brush under the pointer, shows the text caret
    int cellInfo;     // "Set cellinfo": non-zero adds the state and description of the cell under the pointer
    int statusWrap;   // "Set statuswrap": non-zero continues a status line too wide for the window over the playfield's top edge
    int notes;        // "Set notes": non-zero gives keys that change nothing visible a short note in the status line
    int searchFirst;  // index of the first match the search column shows, 0..matches-1
    char note[kInfoSize];    // the note shown until noteUntil, "" none
    unsigned noteUntil;      // gPlatform.tick() at which the note goes
    char statusMore[1024];   // what the last status line could not hold ("Set statuswrap"), "" none
};

// Stamps: copying, cutting, pasting and keeping pieces of the playfield
// (screen/stamps.h). All zero at the start: no stamp mode, the plain game.
struct StampState {
    StampStore* store;     // the clipboard and the library's stamps; made on first use
    int mode;              // StampMode (screen/stamps.h), 0 = none; written by the stamp keys and clicks
    bool dragging;         // a selection's left button is held
    bool swallowHeld;      // the button that ended a mode is still held: it paints nothing
    int anchorX, anchorY;  // cell where the selection's drag started, 0..W-1 / 0..H-1
    int cornerX, cornerY;  // cell the selection's drag reaches now, same ranges
    int libraryFirst;      // index of the first stamp on the library's page, 0..stamps-1
};

// ---------------------------------------------------------------------------
// 3. GameState
//
// Created zero-filled once by start-up (NewGameState) and passed by
// reference everywhere; nothing copies it. Fields keep the order and
// capacities of the design; derived tables are written only by
// BuildRuleTables, per-step tables only by SimulationStep.

struct GameState {
    ConfigEditor* editor;            // Element Editor, created by the first "config"; never destroyed
    uint8_t interactionsOn;          // 0/1, Settings "Interactions:"; ResetRules -> 1
    uint8_t gravityOn;               // 0/1, Settings "Gravity:"; ResetRules -> 1
    uint8_t deathOn;                 // 0/1, Settings "Death:"; ResetRules -> 1
    int randomBrush;                 // random brush paints a cell when NextRandom < randomBrush^2; ResetRules -> 5
    SDL_Surface* pictureSurface[kPictureSlots];  // image of each picture number; freed only by ResetRules
    int pictureKind[kPictureTable];  // PictureKind of each picture
    PictureSource pictureSource[kPictureTable];  // the words each picture was made from (read by the writer)
    Colour elementColour[kElementCount];  // colour of each element id; the screen palette
    uint8_t scanFromRight;           // scan direction of the last step (toggled by SimulationStep)
    uint8_t borderClosed;            // 1: top/bottom frame lines are Wall, 0: Void; "border" toggles
    uint8_t sizeSlider;              // 1: the menu shows the slider instead of the seven size buttons
    uint8_t elementInert[kElementCount];  // per step: 1 if a visit can change nothing
    int gravityDirection;            // +1 or -1; "gravity" negates it
    int pictureCount;                // pictures made since the last reset; next picture number
    int buttonPicture[kButtonIds];   // picture of each ButtonId, -1 none; [512] lastGroup, [513] lastElement
    char includedFiles[kMaxIncludes][kIncludeNameSize];  // configuration files read since the reset
    int includeCount;                // entries of includedFiles in use, 0..255
    IncludedFile includedFile[kMaxIncludes];  // the file each includedFiles entry found (reader); a
                                              // repeat is told by this, not by the name written
    char startFolder[kStartFolderSize];  // absolute working directory at start-up ("" unknown); set by InitGame,
                                         // the last place included files, img/ pictures and font.ttf are looked for
    uint8_t elementGroup[kElementCount];  // group of each element, 255 = none
    uint8_t elementDieTo[kElementCount];  // element a dying particle becomes
    int interactionWith[kElementCount][kInteractionSlots];  // partner element, -1 = All
    int interactionNot[kElementCount][kInteractionSlots];   // element an All entry leaves alone, -1 none
    int interactionInto[kElementCount][kInteractionSlots];  // what the reacting particle becomes (-1 All)
    int interactionAnd[kElementCount][kInteractionSlots];   // what the partner becomes (-1 All)
    int interactionRate[kElementCount][kInteractionSlots];  // chance /32768 per try; first 0 ends the list
    int elementWeight[kElementCount];     // signed weight; 0 = immobile
    int moveWeight[kElementCount];        // derived: weight * 32800 / 1000, or kImmobile
    int elementDeathRate[kElementCount];  // chance /32768 to die per visit
    int deathChance[kElementCount];       // derived: death rate while deathOn, else 0
    int elementSpray[kElementCount];      // spray, 0 or more
    int sprayDivisor[kElementCount];      // derived: spray + 1
    int gravityWeight[kElementCount];     // derived: moveWeight * gravityDirection (its sign is used)
    int displaceChance[kElementCount][kElementCount];  // derived: chance e swaps with n below it
    int downStep[kElementCount];          // per step: row offset of the down cell, +1 or -1
    int moveChance[kElementCount];        // derived: |moveWeight|
    int flowDivisor[kElementCount];       // derived: 2 * slide + 1
    uint8_t elementPresent[kElementCount];  // 1 if the element may be on the playfield (conservative)
    char eventName[kEventSlots][kEventNameSize];  // event names; first empty name ends the list
    Trigger trigger[kTriggerSlots];       // actions bound to events; first triggerEvent -1 ends the list
    Timer timer[kTimerSlots];             // running timers; timerCount 0 = free
    int elementViscosity[kElementCount];  // viscosity (editor "Viscousity:"); ResetRules -> 1
    int elementSlide[kElementCount];      // slide (editor "Slide:"); ResetRules -> 1
    int groupMenuOrder[256];              // sort key of each group button
    int elementMenuOrder[kElementCount];  // sort key of each element button
    ButtonRect buttonRect[kMaxButtons];   // rectangle of each button drawn by the last RedrawMenu
    int buttonKind[kMaxButtons];          // ButtonKind of each drawn button
    int buttonIndex[kMaxButtons];         // index within its kind
    int buttonCount;                      // entries of the hit list in use
    int brushSize[7];                     // size each of the seven size buttons selects
    int playfieldWidth;                   // cells, 420..1920 from resizes; 1..1920 from a saved game
    int playfieldHeight;                  // cells, 420..1905 from resizes; 1..1920 from a saved game
    int drawtype1;                        // element painted with the left button
    int drawtype2;                        // element painted with the middle button
    int drawtype3;                        // element painted with the right button
    int drawgroup;                        // group whose elements the element column shows
    int drawbrush;                        // Tool 0..5 (kToolCircle .. kToolText); others paint nothing
    int drawsize;                         // brush size in pixels; point size of textFont
    int speed;                            // simulation steps per second; 0 = paused
    char elementName[kElementCount][kNameSize];  // element names, one word each
    char groupName[256][kNameSize];              // group names
    SDL_Surface* screen;                  // 8-bit video surface; its playfield pixels are the cells
    _TTF_Font* smallFont;                 // font.ttf at 12 points
    _TTF_Font* textFont;                  // font.ttf at drawsize points; null if it failed to open
    int textX;                            // screen x of the text tool's next character
    int textY;                            // screen y of the text tool's baseline
    int textElement;                      // element the text tool writes; -1 = no text cursor
    InputState input;                     // mouse masks, stroke points, text font path
    ToolState tools;                      // undo history, pause, magnifier, zoom, empty-only
    GuideState guide;                     // states shown, hover names, element search, descriptions
    StampState stamps;                    // clipboard, paste preview, stamp library
    Recorder* recorder;                   // recording or playback in progress (services/recording.h); null = none;
                                          // made and freed by StartRecording/StopRecording, StartPlayback/StopPlayback
    RecordingNews* recordingNews;         // what the player is told after a recording (services/recording.h); null = nothing
};

// ---------------------------------------------------------------------------
// 4. The two counters kept inside buttonPicture

inline int& LastGroup(GameState& g) { return g.buttonPicture[kLastGroupSlot]; }
inline int& LastElement(GameState& g) { return g.buttonPicture[kLastElementSlot]; }
inline int LastGroup(const GameState& g) { return g.buttonPicture[kLastGroupSlot]; }
inline int LastElement(const GameState& g) { return g.buttonPicture[kLastElementSlot]; }

// A view of the playfield cells inside the screen surface: cell (x, y) is
// origin[y * pitch + x]. The frame lies at x = -1, x = width, y = -1 and
// y = height, still inside the surface.
struct Cells {
    uint8_t* origin;
    int pitch;
    int width;
    int height;
    uint8_t& at(int x, int y) const { return origin[y * pitch + x]; }
};
