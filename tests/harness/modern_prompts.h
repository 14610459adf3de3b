// The starts of the modern style's row-23 prompts, as the end-to-end tests
// wait for them (DoorRun::WaitForPrompt).
#pragma once

namespace e2e {

/// The catalogue's prompt; the keys it goes on with depend on the session.
inline constexpr char kModernMenu[] = "Book 1-66, S=Search";
/// The viewer's prompt; "P=Both" follows when two translations are offered.
inline constexpr char kModernViewer[] =
    "Up Dn PgUp PgDn Home End  G=Go to  S=Search  N=Next  H=Help  Q=Quit";

}  // namespace e2e
