#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

// The bucket's "image/watermark" processing: a text drawn in the font the request names (only
// wqy-zenhei is installed, loaded from its file; any other font is refused, never substituted).
struct OssTextWatermark {
    QString text;
    QString font;  // decoded "type_" value
    int size = 40; // pixel size of the text
    QRgb color = 0xFF000000;
    int shadow = 0;    // 0..100: opacity of the shadow
    int opacity = 100; // t_, 0..100
    QString gravity = QStringLiteral("se");
    int x = 10;
    int y = 10;

    // Reads "image/watermark,type_…,size_…,text_…,color_…,shadow_…,t_…,g_…,x_…,y_…" (the values
    // of type_ and text_ in URL-safe Base64). Absent with `error` for anything else.
    static std::optional<OssTextWatermark> parse(const QString &process, QString *error);
};

// Draws `mark` on `picture`; absent with `error` when the font cannot be loaded.
std::optional<QImage> drawTextWatermark(const QImage &picture, const OssTextWatermark &mark, QString *error);

// The font file the sandbox draws with.
QString wqyZenheiFontFile();
