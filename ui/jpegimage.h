// JPEG pictures decoded with libjpeg into an image the widgets can show.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Decodes a baseline or progressive JPEG (greyscale or colour). A damaged or cut stream gives a
// null image and, when asked, the decoder's message; it never ends the program.
QImage DecodeJpeg(const QByteArray& data, QString* error = nullptr);

// Reads and decodes a JPEG file or Qt resource (":/..."); null when it cannot be read.
QImage LoadJpeg(const QString& path, QString* error = nullptr);
