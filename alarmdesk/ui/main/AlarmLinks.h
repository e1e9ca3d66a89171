#pragma once

#include <QString>

// Addresses the alarm program opens in the browser. Each is a key of section
// [server] of the per-user profile.ini (a full address, or a path on the
// maker's site); without one the default path on the maker's site is used.
namespace alarmlinks {

// The maker's home page (the about box's "确定").
QString homePage();
// The web navigation page (tray menu, Alt+Z); key `webnav`.
QString webNavigation();
// The page to join the users' chat group (about box); key `chat_group`.
QString chatGroup();

}  // namespace alarmlinks
