// What lampwright console takes from a door, any packets (each one a length
// byte and its bytes): a listing's strings come out with no control byte a
// terminal would act on, and a screen packet leaves the cursor on the screen.
#include <string>

#include "console/console_socket.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_target.h"
#include "platform/local_screen.h"

namespace {

void ExpectShowable(const std::string& text) {
  for (unsigned char byte : text) {
    if (byte < 0x20 || byte == 0x7F) fuzz::Fail("a C0 control or DEL reached the terminal");
    if (byte >= 0x80 && byte <= 0x9F) fuzz::Fail("a C1 control reached the terminal");
  }
  // What is shown is shown as it is: nothing of it is taken apart again.
  if (platform::Visible(text) != text) fuzz::Fail("escaped text is not kept as it is");
}

int FuzzConsoleClient(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  platform::LocalScreen screen;
  int bells = -1;
  // A screen packet is 4005 bytes: the input's last part is one when it
  // starts with 'S', padded or cut to that size.
  while (!input.Empty()) {
    std::string packet = input.Bytes();
    if (!packet.empty() && packet[0] == 'S') {
      packet += input.Rest();
      packet.resize(1 + platform::LocalScreen::kRows * platform::LocalScreen::kColumns * 2 + 4);
    }
    const platform::NodeListing listing = platform::ParseListing(packet);
    ExpectShowable(listing.caller);
    ExpectShowable(listing.where);
    ExpectShowable(listing.minutes);
    ExpectShowable(platform::Visible(packet));
    platform::ApplyScreenPacket(packet, screen, &bells);
    if (screen.CursorRow() < 1 || screen.CursorRow() > platform::LocalScreen::kRows ||
        screen.CursorColumn() < 1 || screen.CursorColumn() > platform::LocalScreen::kColumns) {
      fuzz::Fail("a screen packet put the cursor off the screen");
    }
  }
  return 0;
}

}  // namespace

LAMPWRIGHT_FUZZ_TARGET("console_client", FuzzConsoleClient)
