#pragma once

class QImage;

// The process-wide round mask images for avatars and logos. The main window
// loads them once when it is first created; until then every mask is a null
// image, and the widgets that use one draw without it.
class MaskImages final
{
public:
    MaskImages() = delete;

    // Loads every mask from the resources; later calls do nothing.
    static void load();
    static bool isLoaded();

    // The mask of the given side length (30, 40, 46, 50, 56, 60, 88 or 100
    // pixels); a null image for any other size or before load().
    static const QImage& mask(int size);
    static const QImage& mask30() { return mask(30); }
};
