#pragma once

// The pictures of the image viewer and the screenshot tool come with the
// program's resource bundle, which registers itself when the program loads.
// Returns 1 when they are there, 0 otherwise.
int initImageToolResources();
