#pragma once

#include <QString>

// Object key of an organisation picture (licence or shop photo): "organ/", the
// organisation id, "_", 32 random hex digits from the system's generator, a
// dot and the file's suffix. Two uploads never share a key, whether of one
// second or of two new organisations (id 0).
QString organPictureKey(const QString& organId, const QString& suffix);
