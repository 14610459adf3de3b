#include "runtime/error_table.h"

#include <string>

namespace {

struct ErrorMessage {
  RunTimeErrorNumber number;
  const char* text;
};

// The run-time error numbers the door's file and device operations report,
// and the names the sysop reads on the error screen.
// clang-format off
constexpr ErrorMessage kErrorMessages[] = {
    {kNextWithoutFor, "NEXT without FOR"},
    {kSyntaxError, "Syntax Error"},
    {kReturnWithoutGosub, "RETURN without GOSUB"},
    {kOutOfData, "Out of DATA"},
    {kIllegalFunctionCall, "Illegal Function Call"},
    {kOverflow, "Overflow"},
    {kOutOfMemory, "Out of Memory"},
    {kSubscriptOutOfRange, "Subscript out of range"},
    {kDuplicateDefinition, "Duplicate Definition"},
    {kDivisionByZero, "Division by Zero"},
    {kTypeMismatch, "Type Mismatch"},
    {kOutOfStringSpace, "Out of String Space"},
    {kDeviceTimeout, "Device Timeout"},
    {kForWithoutNext, "FOR without NEXT"},
    {kWhileWithoutWend, "WHILE without WEND"},
    {kWendWithoutWhile, "WEND without WHILE"},
    {kFieldOverflow, "FIELD overflow"},
    {kBadFileNumber, "Bad File Number"},
    {kFileNotFound, "File not found"},
    {kBadFileMode, "Bad File Mode"},
    {kFileAlreadyOpen, "File already OPEN"},
    {kDeviceIoError, "Device I/O Error"},
    {kFileAlreadyExists, "File Already Exists"},
    {kDiskFull, "Disk Full"},
    {kInputPastEnd, "Input Past End"},
    {kBadRecordNumber, "Bad record number"},
    {kBadFileName, "Bad file name"},
    {kDeviceUnavailable, "Device unavailable"},
    {kPermissionDenied, "Permission denied"},
    {kPathFileAccess, "Path/File access error"},
    {kPathNotFound, "Path not found"},
};
// clang-format on

}  // namespace

std::string ErrorMessageTable(int number) {
  for (const ErrorMessage& entry : kErrorMessages) {
    if (entry.number == number) return entry.text;
  }
  return "Undefined error";
}
