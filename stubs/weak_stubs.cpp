// Temporary weak definitions so that every part links while the parts are written.
// Remove once every part is in.
#include <cstdlib>
#include "frontend/files.h"
#include "frontend/options.h"
#include "frontend/players.h"
#include "frontend/startup.h"
#include "frontend/text.h"
#include "frontend/title.h"
#include "game/hall.h"
#include "game/mainloop.h"
#include "game/newgame.h"
#include "game/random.h"
#include "game/record.h"
#include "game/rules.h"
#include "game/state.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/headless/headless.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/speaker.h"
#include "platform/system.h"
#include "screen/boxes.h"
#include "screen/buttons.h"
#include "screen/gamescreen.h"
#include "screen/pictures.h"
#include "screen/rect.h"
#include "screen/tilesleft.h"
#include "turns/animation.h"
#include "turns/computer.h"
#include "turns/exchange.h"
#include "turns/human.h"
#include "turns/sound.h"
// Gives the functions and variables of the game's headers a definition that the linker may
// replace: a weak one yields to an ordinary definition elsewhere in the link, with no duplicate
// symbol error. The functions ignore their arguments and give back zero, false or an empty value,
// or abort where they may not return; the variables are plain storage. None calls another, and
// whatever a caller passes by reference or pointer stays as it was. An ordinary definition inside
// a static library is not fetched for a name already defined here, so link such parts as objects.
__attribute__((weak)) std::string fileMessage(int number) { return {}; }
// The TextFile is neither opened nor changed. The file functions belong together: an ordinary
// openForReading linked with the weak closeFile would leave its file open, so replace them as a
// set.
__attribute__((weak)) std::string openForReading(TextFile &file, const std::string &directory, const std::string &name) { return {}; }
__attribute__((weak)) std::string openForWriting(TextFile &file, const std::string &directory, const std::string &name) { return {}; }
// Nothing is read and no position moves on, so a caller that reads until it meets a certain line
// would not finish.
__attribute__((weak)) std::string readLine(TextFile &file, int maxLength) { return {}; }
__attribute__((weak)) long readNumberLine(TextFile &file) { return 0; }
__attribute__((weak)) void writeLine(TextFile &file, const std::string &text) {  }
__attribute__((weak)) void closeFile(TextFile &file) {  }
// A function marked noreturn must not come back, since its callers may be compiled with nothing
// after the call. std::abort keeps that promise; it runs no destructors and no atexit handlers.
// The other noreturn functions below end the same way.
__attribute__((weak)) [[noreturn]] void fileFailure(const TextFile &file, int status) { std::abort(); }
// Takes no arguments, so it is a different function from the server's readSettings(Settings &,
// int, char **). C++ symbols carry the parameter types, and neither can stand in for the other.
__attribute__((weak)) void readSettings() {  }
__attribute__((weak)) void optionsBox() {  }
__attribute__((weak)) void showOptionValue(int item) {  }
__attribute__((weak)) bool enterPlayers() { return false; }
// Returns at once without waiting for a key, as do waitForLetter and getKey.
__attribute__((weak)) std::string editLine(int x, int y, int background, int colour, int maxLength, const std::string &allowed) { return {}; }
__attribute__((weak)) void drawField(int x, int y, int background, int colour, const std::string &text) {  }
__attribute__((weak)) void startUp() {  }
__attribute__((weak)) void startGraphics() {  }
__attribute__((weak)) void showStatusLine(const std::string &text) {  }
// The text helpers drop their input: leftPart("ABC", 2) is an empty string here, and a line put
// together from such pieces comes out without them.
__attribute__((weak)) std::string repeatChar(char c, int count) { return {}; }
__attribute__((weak)) std::string leftPart(const std::string &text, int n) { return {}; }
__attribute__((weak)) std::string rightPart(const std::string &text, int n) { return {}; }
__attribute__((weak)) std::string upperCase(const std::string &text) { return {}; }
__attribute__((weak)) std::string trimLeft(const std::string &text) { return {}; }
__attribute__((weak)) std::string trimRight(const std::string &text) { return {}; }
__attribute__((weak)) std::string numberText(long number) { return {}; }
// The flag behind ok is not written, so a caller that looks at it must have set it first. A null
// ok does no harm here.
__attribute__((weak)) long textToNumber(const std::string &text, bool *ok) { return 0; }
__attribute__((weak)) void titleMenu() {  }
__attribute__((weak)) char waitForLetter(const std::string &allowed) { return 0; }
__attribute__((weak)) void showAbout() {  }
__attribute__((weak)) void showInstructions() {  }
__attribute__((weak)) void showInstructionPage(int page) {  }
__attribute__((weak)) void centredText(int y, int offset, const std::string &text) {  }
__attribute__((weak)) [[noreturn]] void leaveProgram() { std::abort(); }
__attribute__((weak)) std::string hallFileName(int playerCount) { return {}; }
__attribute__((weak)) std::string hallDateText(int year, int month, int day) { return {}; }
// The 13 is not enforced: an array parameter is a pointer to its first entry. The order of the
// entries stays as the caller had it.
__attribute__((weak)) void sortHallEntries(HallEntry entries[13]) {  }
__attribute__((weak)) void enterHallOfFame() {  }
__attribute__((weak)) void showHallOfFame() {  }
__attribute__((weak)) std::string padNumber(int16_t value, char fill, int width) { return {}; }
// A program that gets as far as this definition stops with an abort signal, which shows that no
// ordinary mainLoop was linked.
__attribute__((weak)) [[noreturn]] void mainLoop() { std::abort(); }
__attribute__((weak)) void finalScoring() {  }
// A const at namespace scope is private to its file unless it says extern, and a weak symbol must
// be visible to the linker; hence extern together with an initializer. The 14 entries are null
// pointers, so they must not be read as text.
__attribute__((weak)) extern const char *const boardLayout[14] = {};
__attribute__((weak)) extern const int8_t bagContents[106] = {};
__attribute__((weak)) void resetGame() {  }
__attribute__((weak)) void layOutBoard() {  }
__attribute__((weak)) void dealRacks() {  }
// No tile leaves tileBag, and returnTileToBag puts none back.
__attribute__((weak)) int8_t drawTile() { return 0; }
__attribute__((weak)) void refillRack() {  }
__attribute__((weak)) int returnTileToBag(int8_t v) { return 0; }
__attribute__((weak)) void seedRandom(uint32_t seed) {  }
// The same 0 for each n, whatever seedRandom was given. A loop that draws again until it gets
// another number would not end.
__attribute__((weak)) int randomInt(int n) { return 0; }
__attribute__((weak)) double randomReal() { return 0; }
__attribute__((weak)) void recordGame() {  }
__attribute__((weak)) void recordDeal(int player) {  }
__attribute__((weak)) void recordTurn() {  }
__attribute__((weak)) void recordPlace(int slot, int tile, int column, int row) {  }
__attribute__((weak)) void recordNewTile(int slot, int tile) {  }
__attribute__((weak)) void recordGiveBack(int slot, int tile, const char *why) {  }
__attribute__((weak)) void recordTurnEnd() {  }
__attribute__((weak)) void recordFinal() {  }
__attribute__((weak)) void recordHall(int playerCount, const std::string &name, int score) {  }
__attribute__((weak)) void recordEnd(const char *why) {  }
__attribute__((weak)) int16_t placementScore(int column, int row, int value) { return 0; }
__attribute__((weak)) void checkBonus() {  }
__attribute__((weak)) int emptySlotCount() { return 0; }
// 15 times 15 is 225 cells, with indexes 0 to 14 each way. The symbol carries no type and the
// linker does not compare shapes, so the dimensions must agree with those of the definition that
// replaces it.
__attribute__((weak)) Cell board[15][15];
__attribute__((weak)) Player players[5];
// One longer than bagContents: the last index is 106 here and 105 there, so a loop bound for this
// one runs past the other.
__attribute__((weak)) int8_t tileBag[107];
__attribute__((weak)) uint8_t tilePictureIndex[98];
__attribute__((weak)) GameState gameState;
__attribute__((weak)) bool soundOn;
__attribute__((weak)) bool isComputerName(const std::string &name) { return false; }
__attribute__((weak)) Surface surface;
__attribute__((weak)) void surfaceReset() {  }
// The memory at out is not written; a caller that goes on to show or save it gets what was there
// before.
__attribute__((weak)) void surfaceToRgb(uint32_t *out) {  }
__attribute__((weak)) void backendPictureChanged() {  }
__attribute__((weak)) void backendRegisterWritten(int colourRegister) {  }
__attribute__((weak)) void backendTextDrawn(int x, int y, int colour, int size, const std::string &text) {  }
__attribute__((weak)) bool backendOpenDisplay() { return false; }
__attribute__((weak)) void backendCloseDisplay() {  }
__attribute__((weak)) void backendPoll(ReadKind kind) {  }
__attribute__((weak)) void backendWaitForKey() {  }
__attribute__((weak)) void backendPointerMoved() {  }
__attribute__((weak)) void backendPointerVisibilityChanged() {  }
__attribute__((weak)) void backendToneOn(int frequency) {  }
__attribute__((weak)) void backendToneOff() {  }
__attribute__((weak)) void backendDelay(unsigned ms) {  }
// None of the seven references is written. A caller must give its variables values beforehand, or
// it reads indeterminate ones.
__attribute__((weak)) void backendNow(int &hours, int &minutes, int &seconds, int &hundredths, int &year, int &month, int &day) {  }
__attribute__((weak)) void backendConsoleClear() {  }
__attribute__((weak)) void backendConsoleWrite(int column, int row, int colour, const std::string &text) {  }
__attribute__((weak)) void backendConsoleScroll() {  }
__attribute__((weak)) void backendConsoleClearLine(int column, int row) {  }
__attribute__((weak)) bool backendConsoleReadLine(std::string &line) { return false; }
// Comes back to its caller, unlike exitProgram below, which is marked noreturn and aborts.
__attribute__((weak)) void backendExit(int status) {  }
__attribute__((weak)) void backendFileReplaced(const std::string &path) {  }
// Returns at once whatever ms is, so pauses take no time.
__attribute__((weak)) void delayMs(unsigned ms) {  }
__attribute__((weak)) TimeOfDay timeOfDay() { return {}; }
__attribute__((weak)) CalendarDate todayDate() { return {}; }
__attribute__((weak)) void textClear() {  }
__attribute__((weak)) void textGoto(int column, int row) {  }
__attribute__((weak)) void textClearLine() {  }
__attribute__((weak)) void textColour(int colour) {  }
__attribute__((weak)) void textWrite(const std::string &text) {  }
__attribute__((weak)) std::string textReadLine(int maxLength) { return {}; }
__attribute__((weak)) void InitGraph(const std::string &driverDirectory) {  }
// In the BGI interface 0 means no error, yet graphicsStarted below still gives false, so the two
// answers must not be taken for one another.
__attribute__((weak)) int GraphResult() { return 0; }
__attribute__((weak)) void CloseGraph() {  }
__attribute__((weak)) bool graphicsStarted() { return false; }
__attribute__((weak)) void ClearViewPort() {  }
__attribute__((weak)) void SetColor(int colour) {  }
__attribute__((weak)) int GetColor() { return 0; }
__attribute__((weak)) void SetLineStyle(int style, unsigned pattern, int thickness) {  }
__attribute__((weak)) void MoveTo(int x, int y) {  }
__attribute__((weak)) void LineTo(int x, int y) {  }
__attribute__((weak)) void LineRel(int dx, int dy) {  }
__attribute__((weak)) void Line(int x1, int y1, int x2, int y2) {  }
__attribute__((weak)) void Rectangle(int x1, int y1, int x2, int y2) {  }
__attribute__((weak)) void SetFillStyle(int pattern, int colour) {  }
__attribute__((weak)) void Bar(int x1, int y1, int x2, int y2) {  }
__attribute__((weak)) void PutPixel(int x, int y, int colour) {  }
__attribute__((weak)) int GetPixel(int x, int y) { return 0; }
// A buffer sized by this has 0 bytes. The weak GetImage writes nothing into it, but an ordinary
// GetImage would write past its end, so replace the two together.
__attribute__((weak)) unsigned ImageSize(int x1, int y1, int x2, int y2) { return 0; }
__attribute__((weak)) void GetImage(int x1, int y1, int x2, int y2, void *buffer) {  }
__attribute__((weak)) void PutImage(int x, int y, const void *buffer, int mode) {  }
__attribute__((weak)) void SetTextStyle(int font, int direction, int size) {  }
__attribute__((weak)) void SetUserCharSize(int multX, int divX, int multY, int divY) {  }
// Centring by this width puts the start of the text at the centre: 320 - 0 / 2 is 320. The width
// must not be used as a divisor.
__attribute__((weak)) int TextWidth(const std::string &text) { return 0; }
__attribute__((weak)) int TextHeight(const std::string &text) { return 0; }
__attribute__((weak)) void OutTextXY(int x, int y, const std::string &text) {  }
__attribute__((weak)) int textCharSize() { return 0; }
__attribute__((weak)) void SetRGBPalette(int colourRegister, int red, int green, int blue) {  }
__attribute__((weak)) void headlessReset() {  }
__attribute__((weak)) bool headlessSetStart(const std::string &dateTime) { return false; }
// Time stands still: the value is 0 on each call, and delayMs does not move it. A loop that waits
// for a later time would not end.
__attribute__((weak)) uint64_t headlessNowMs() { return 0; }
__attribute__((weak)) void headlessPushKey(uint8_t code) {  }
__attribute__((weak)) void headlessSetPointer(int x, int y) {  }
__attribute__((weak)) void headlessSetButtons(int buttons) {  }
__attribute__((weak)) void headlessSetConsoleInput(const std::vector<std::string> &lines) {  }
__attribute__((weak)) void headlessSetDisplayAvailable(bool available) {  }
__attribute__((weak)) bool headlessWritePng(const std::string &path) { return false; }
// With no key ever waiting, a loop that polls this for a key press does not end, whatever
// headlessPushKey was given.
__attribute__((weak)) bool keyWaiting() { return false; }
__attribute__((weak)) uint8_t getKey() { return 0; }
__attribute__((weak)) void flushKeys() {  }
__attribute__((weak)) bool mouseReset() { return false; }
__attribute__((weak)) void mouseHide() {  }
__attribute__((weak)) void mouseShow() {  }
__attribute__((weak)) int mouseVisibility() { return 0; }
__attribute__((weak)) int mouseButtons() { return 0; }
__attribute__((weak)) int mouseX() { return 0; }
__attribute__((weak)) int mouseY() { return 0; }
__attribute__((weak)) void mouseMoveTo(int x, int y) {  }
// The bounds are not applied: clamp(5, 1, 10) gives 0, which lies below low.
__attribute__((weak)) int16_t clamp(int16_t value, int16_t low, int16_t high) { return 0; }
__attribute__((weak)) void toneOn(int frequency) {  }
__attribute__((weak)) void toneOff() {  }
__attribute__((weak)) std::string currentDirectory() { return {}; }
__attribute__((weak)) char directorySeparator() { return 0; }
__attribute__((weak)) [[noreturn]] void exitProgram(int status) { std::abort(); }
__attribute__((weak)) void fileReplaced(const std::string &path) {  }
__attribute__((weak)) Rect messageBoxRect;
__attribute__((weak)) void drawBox(int x1, int y1, int x2, int y2, int outline, int fill, int pattern) {  }
__attribute__((weak)) void drawRaisedPanel(const Rect &rect, int depth) {  }
__attribute__((weak)) void showMessage(const std::string &line1, const std::string &line2, const std::string &line3) {  }
__attribute__((weak)) std::string askYesNo(const std::string &question) { return {}; }
__attribute__((weak)) Rect optionsBoxRect;
__attribute__((weak)) void setUpScreen() {  }
__attribute__((weak)) void drawButton(int n) {  }
__attribute__((weak)) void drawCaptionLine(int n, int y, const std::string &text) {  }
__attribute__((weak)) void applyButtonMask(const std::string &mask) {  }
__attribute__((weak)) bool buttonActivated(int n, const std::string &key) { return false; }
__attribute__((weak)) void animateButtonPress(int n) {  }
__attribute__((weak)) void placeBoardTile(int column, int row, int8_t value) {  }
__attribute__((weak)) void placeRackTile(int slot, int8_t value) {  }
__attribute__((weak)) void clearRackSlot(int slot) {  }
__attribute__((weak)) void drawPlayerPanel() {  }
__attribute__((weak)) void changeScore(int16_t delta) {  }
__attribute__((weak)) std::string scoreText(int16_t score) { return {}; }
__attribute__((weak)) void markCurrentPlayer(const std::string &state) {  }
__attribute__((weak)) void showTilesLeft() {  }
// The colour variables all start at 0 and the weak setColourRoles leaves them so. Ink and
// background are then the same colour, and text drawn in one on the other cannot be seen.
__attribute__((weak)) int backgroundColour;
__attribute__((weak)) int inkColour;
__attribute__((weak)) int tileColourR;
__attribute__((weak)) int sideColour;
__attribute__((weak)) int tileColourI;
__attribute__((weak)) int faceColour;
__attribute__((weak)) int tileColourC;
__attribute__((weak)) int tileColourH;
__attribute__((weak)) int disabledColour;
__attribute__((weak)) uint8_t colourSet;
// Needs extern for the same reason as boardLayout. It holds 11 times 9 times 3, or 297 bytes, all
// zero.
__attribute__((weak)) extern const uint8_t colourSets[11][9][3] = {};
__attribute__((weak)) void setColourRoles() {  }
__attribute__((weak)) void loadTilePictures() {  }
__attribute__((weak)) void applyColourSet() {  }
__attribute__((weak)) void drawPicture(int p, int x, int y) {  }
__attribute__((weak)) bool pointInRect(int16_t x, int16_t y, const Rect &r) { return false; }
__attribute__((weak)) Rect assignRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2) { return {}; }
__attribute__((weak)) Rect tilesLeftWindow(int n) { return {}; }
__attribute__((weak)) void showTilesLeftBoard() {  }
__attribute__((weak)) int roundHalfAway(double v) { return 0; }
__attribute__((weak)) void flyTile(int x0, int y0, int x1, int y1, void *tileImage, void *behindImage) {  }
__attribute__((weak)) void flyComputerTile(int player, int slot, int column, int row) {  }
__attribute__((weak)) void glidePointerToSlot(int slot, const std::string &mode) {  }
__attribute__((weak)) void calibrateDelay() {  }
__attribute__((weak)) uint32_t clockHundredths() { return 0; }
__attribute__((weak)) void applySpeed() {  }
// The 0 comes back with slot, column and row unwritten, so a caller must not use them as a place
// on the board unless it set them itself.
__attribute__((weak)) int16_t findBestPlacement(uint8_t &slot, uint8_t &column, uint8_t &row) { return 0; }
__attribute__((weak)) void playComputerTurn() {  }
__attribute__((weak)) void giveHint() {  }
__attribute__((weak)) void exchangeTiles() {  }
__attribute__((weak)) void offerNewTile(int slot, int column, int row) {  }
__attribute__((weak)) void playTurn() {  }
__attribute__((weak)) void dragTileToBoard(int slot) {  }
// Like findBestPlacement, leaves column and row as they were.
__attribute__((weak)) void boardSquareAt(int x, int y, int &column, int &row) {  }
__attribute__((weak)) int clickedRackSlot() { return 0; }
__attribute__((weak)) void readKeyText(bool swallowExtended) {  }
__attribute__((weak)) void soundEffect(int n) {  }
__attribute__((weak)) void errorBuzz() {  }
// Makes no sound and does not wait for ms to pass, so a tune made of such calls is over at once.
__attribute__((weak)) void beep(int frequency, unsigned ms) {  }
__attribute__((weak)) void tone(int frequency, unsigned ms) {  }
__attribute__((weak)) void alarmTune() {  }
