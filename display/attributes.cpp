#include "display/attributes.h"

int PackAttribute(int foreground, int background) {
  return ((foreground & 15) | ((foreground & 16) * 8) | ((background & 15) * 16)) & 0xFF;
}

void UnpackAttribute(int attribute, int& foreground, int& background) {
  foreground = (attribute & 15) + ((attribute & 0x80) != 0 ? 16 : 0);
  background = (attribute >> 4) & 7;
}
