#pragma once

namespace tavrel {

// Maps the faces the window's layout names (Courier New, Arial, MS Sans
// Serif) to metric-compatible ones where the named face is not installed, so
// every text fits its control as designed. Call once, after the application
// object exists and before the window is created.
void InstallFontSubstitutes();

}  // namespace tavrel
