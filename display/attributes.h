// The PC's attribute byte of a screen cell: foreground in bits 0-3, the
// background in bits 4-6, blink in bit 7 (foreground 16 and up).
#pragma once

int PackAttribute(int foreground, int background);
void UnpackAttribute(int attribute, int& foreground, int& background);
