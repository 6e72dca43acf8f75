/*
 * Rewrites style sheets so that each image:url(:/...) names a PNG copy of that resource, enlarged
 * by the scale and written into a temporary directory. apply walks a widget tree and restyles each
 * sheet that mentions "image". restyle replaces the matches one at a time through copyOf. copyOf
 * caches every resource's copy path, including an empty path when it fails, so each picture is
 * scaled and written at most once.
 */
#include "ScaledPictures.h"

#include <QImage>
#include <QRegularExpression>
#include <QWidget>

ScaledPictures::ScaledPictures(float scale)
    : scale(scale)
{
}

QString ScaledPictures::restyle(const QString &styleSheet)
{
    if (scale <= 1.0f || !dir.isValid())
        return styleSheet;
    // Not border-image: that one stretches its picture to the widget already.
    static const QRegularExpression picture(QStringLiteral("(?<![-\\w])image\\s*:\\s*url\\(\\s*(:/[^)\\s]+)\\s*\\)"));
    QString out;
    int from = 0;
    auto match = picture.globalMatch(styleSheet);
    while (match.hasNext()) {
        const QRegularExpressionMatch m = match.next();
        const QString copy = copyOf(m.captured(1));
        // Copies the text between the previous match and this one.
        out += styleSheet.midRef(from, m.capturedStart() - from);
        // With no copy available, the original declaration is kept as written.
        out += copy.isEmpty() ? m.captured(0) : QStringLiteral("image:url(%1)").arg(copy);
        from = m.capturedEnd();
    }
    out += styleSheet.midRef(from);
    return out;
}

void ScaledPictures::apply(QWidget *root)
{
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *widget : widgets) {
        const QString sheet = widget->styleSheet();
        // The plain text test skips setStyleSheet for sheets that cannot contain a match.
        if (sheet.contains(QLatin1String("image")))
            widget->setStyleSheet(restyle(sheet));
    }
}

QString ScaledPictures::copyOf(const QString &resource)
{
    const auto known = copies.constFind(resource);
    if (known != copies.constEnd())
        return *known;
    QString path;
    const QImage original(resource);
    if (!original.isNull()) {
        // Example: a 100x40 picture at scale 2.0 becomes 200x80.
        const QImage enlarged = original.scaled(original.size() * double(scale), Qt::KeepAspectRatio,
                                                Qt::SmoothTransformation);
        // Files are numbered by the cache size: 0.png, 1.png, and so on. Every new resource,
        // failed or not, grows the cache by one, so names never repeat.
        const QString candidate = dir.filePath(QStringLiteral("%1.png").arg(copies.size()));
        if (enlarged.save(candidate, "PNG"))
            path = candidate;
    }
    // A failure is cached as an empty path, so the resource is not loaded again.
    copies.insert(resource, path);
    return path;
}
