#pragma once

#include <QString>

// The program's looks, chosen by number and kept in the per-user settings
// (section [velReader], key ApplicationLook). Each number stands for a Qt
// style with a colour scheme.
class ApplicationLook final {
public:
    static constexpr int kWindows2000 = 205;
    static constexpr int kOfficeXP = 206;
    static constexpr int kWindowsXP = 207;  // the desktop's own look
    static constexpr int kOffice2003 = 208;
    static constexpr int kVS2005 = 209;
    static constexpr int kVS2008 = 210;
    static constexpr int kOffice2007Blue = 215;
    static constexpr int kOffice2007Black = 216;
    static constexpr int kOffice2007Silver = 217;
    static constexpr int kOffice2007Aqua = 218;
    static constexpr int kWindows7 = 219;
    static constexpr int kDefault = kOffice2007Blue;

    // The stored look; kDefault when none is stored.
    static int stored(const QString& settingsPath);
    // Stores `id` and applies it to the running program.
    static bool change(const QString& settingsPath, int id);
    // Applies look `id`; an unknown number gives the default look.
    static void apply(int id);
    // The style name the look uses.
    static QString styleName(int id);
};
