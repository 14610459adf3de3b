// Placeholders that let every target link while the units are written; each
// real definition replaces its weak one here. This file goes away once the
// last unit lands.
#include <cstdlib>
#include <string>

#include "app/reader.h"
#include "display/display_text.h"
#include "display/screen_primitives.h"
#include "door/conversions.h"
#include "door/error_trap.h"
#include "door/shutdown.h"
#include "door/startup.h"
#include "dropfiles/dropfiles.h"
#include "dropfiles/formats.h"
#include "input/chat_shell.h"
#include "input/get_input.h"
#include "input/prompts.h"
#include "input/status_lines.h"
#include "input/timeouts.h"
#include "platform/files.h"
#include "platform/local_screen.h"
#include "platform/system_linux.h"
#include "serial/line.h"
#include "serial/port.h"

#define PENDING __attribute__((weak))
[[noreturn]] static void Missing(const char* what) {
  std::fprintf(stderr, "not built yet: %s\n", what);
  std::abort();
}
#define STUB(sig) PENDING sig { Missing(#sig); }

STUB(void RunReader())
STUB(void Catalogue())
STUB(bool LookUpBookName(const std::string&, std::string&))
STUB(void ShowHelp())
STUB(void OpenBook(const std::string&, const std::string&))
STUB(void ShowPage())
STUB(void DrawTitleBar())
STUB(void ViewerLoop())
STUB(void SearchBook())
STUB(AnsiColorPair AnsiColorCodes(int, int))
STUB(void StripMarkupPrefixes(std::string&, int))
STUB(void DisplayText(const std::string&, int, int, int, int, int, int, int, int, int, int))
STUB(void NewLine(int))
STUB(void WriteConsole(int, int, const std::string&))
STUB(void ClearScreen(int))
STUB(void ClearToEndOfLine(int, int, int))
STUB(void SaveLocalScreen(ScreenImage&, int, int))
STUB(void DrawBigText(const std::string&, const std::string&, int, int, int))
STUB(int PackAttribute(int, int))
STUB(void UnpackAttribute(int, int&, int&))
STUB(void LocalBackspace(int16_t&, int16_t&))
STUB(double DecimalValue(const std::string&))
STUB(int64_t RoundHalfEven(double))
STUB(int16_t TextToInt16(const std::string&))
STUB(int32_t TextToInt32(const std::string&))
STUB(std::string NumberWithSign(int64_t))
STUB(std::string Trim(const std::string&))
STUB(std::string TrimLeft(const std::string&))
STUB(std::string ToUpper(std::string))
STUB(std::string ToLower(std::string))
STUB(std::string ErrorMessageTable(int))
STUB(std::string ErrorLogLine(int, int, const std::string&, const std::string&))
STUB(void ReportFatalError(int, int))
STUB(void ExitDoor(const std::string&))
STUB(void StartSession())
STUB(void DetectTerminal())
STUB(void GetDosVersion(int&, int&))
STUB(void ApplyLocalDefaults())
STUB(bool TailHasWord(const std::string&, const std::string&))
STUB(std::string ReplaceConfigNames(const std::string&))
STUB(void ReadDropFile())
STUB(void WriteDropFile())
STUB(void RequireDropFile(const std::string&, int))
STUB(int FileExists(const std::string&))
STUB(void ApplyCommonRules())
STUB(bool PortFromName(const std::string&))
STUB(void SetLogonMinute())
STUB(std::vector<std::string> ReadDropFileLines(const std::string&, int, bool))
STUB(void WriteDropFileLines(const std::string&, const std::vector<std::string>&))
STUB(void ReadPcboardSys())
STUB(void WritePcboardSys())
STUB(void ReadUsersSys())
STUB(void WriteUsersSys())
STUB(void ReadDoorSys())
STUB(void WriteDoorSys())
STUB(void ReadCallinfo())
STUB(void WriteCallinfo())
STUB(void ReadDorinfo())
STUB(void WriteDorinfo())
STUB(void ReadSfdoors())
STUB(void WriteSfdoors())
STUB(void ReadUserinfo())
STUB(void WriteUserinfo())
STUB(void ReadGtuser())
STUB(void ReadTribbs())
STUB(void WriteTribbs())
STUB(void ReadDoor32Sys())
STUB(int32_t DayNumber(const std::string&))
STUB(void SysopChat())
STUB(void DosShell())
STUB(void RedrawScreen(const ScreenImage&))
STUB(int KeyCode(const std::string&))
STUB(void GetInput(int, int32_t, int, int, int, const std::string&, int, int, int, int, int))
STUB(void PollKey())
STUB(void WaitForKeyOrSecond())
STUB(void WaitForPolledKey())
STUB(void PressEnter())
STUB(void UpdateStatusLines())
STUB(void ToggleHelpLine())
STUB(int32_t SecondsSinceMidnight())
STUB(void WaitSeconds(int))
STUB(void WaitSecondsOrKey(int))
STUB(int32_t SecondsBetween(int32_t, int32_t))
STUB(void CheckTimeouts(int32_t&))
STUB(void CarrierLost())
STUB(void PortOpen(int16_t, int16_t&, int, int, int32_t, int, int))
STUB(void PortClose(bool))
STUB(void PortPurgeInput())
STUB(int PortCharWaiting())
STUB(int PortReadChar())
STUB(int PortNoCarrier())
STUB(void PortSend(const std::string&))
STUB(serial::Line* PortLine())
STUB(void PortArmCarrierSignal(CarrierHandler))
STUB(void PortDisarmCarrierSignal())
STUB(void PortRaiseCarrierSignal())
STUB(bool PortCarrierSignalPending())
STUB(void PortHonourCarrierSignal())
STUB(void PortInstallSignalHandlers())
STUB(void PortClearCarrierSignal())
STUB(void PortSetLineSpec(const std::string&))

namespace serial {
STUB(std::unique_ptr<Line> OpenLinuxLine(int, const std::string&, std::string*))
STUB(std::unique_ptr<Line> WrapTelnet(std::unique_ptr<Line>))
}  // namespace serial

namespace platform {
STUB(std::unique_ptr<System> MakeLinuxSystem(int, char**))
STUB(LocalScreen::LocalScreen())
STUB(uint16_t LocalScreen::Cell(int, int) const)
STUB(uint8_t LocalScreen::CharAt(int, int) const)
STUB(uint8_t LocalScreen::AttrAt(int, int) const)
STUB(std::string LocalScreen::RowText(int) const)
STUB(void LocalScreen::SetCursor(int, int))
STUB(void LocalScreen::SetColor(int, int))
STUB(void LocalScreen::SetWindow(int, int))
STUB(void LocalScreen::WriteCharAttr(uint8_t, uint8_t))
STUB(void LocalScreen::Teletype(uint8_t))
STUB(void LocalScreen::ClearWindow())
STUB(void LocalScreen::FillRow(int, uint8_t))
STUB(void LocalScreen::ConsoleWrite(std::string_view))
STUB(bool LocalScreen::Dirty(int, int) const)
STUB(void LocalScreen::MarkPresented())
}  // namespace platform

namespace platform::files {
STUB(int FreeFile())
STUB(void OpenInput(int, const std::string&))
STUB(void OpenOutput(int, const std::string&))
STUB(void OpenAppend(int, const std::string&))
STUB(void OpenRandom(int, const std::string&, int))
STUB(bool IsOpen(int))
STUB(bool Eof(int))
STUB(std::string LineInput(int))
STUB(void Print(int, const std::string&))
STUB(int64_t Lof(int))
STUB(std::string GetRecord(int, int32_t))
STUB(void PutRecord(int, int32_t, const std::string&))
STUB(void Close(int))
STUB(void CloseAll())
STUB(std::string Resolve(const std::string&))
STUB(bool CanOpenForReading(const std::string&))
STUB(std::string ReadAll(const std::string&))
STUB(void WriteAtomically(const std::string&, const std::string&))
STUB(void WriteInPlace(const std::string&, int64_t, const std::string&))
STUB(int ErrorFromErrno(int))
}  // namespace platform::files
