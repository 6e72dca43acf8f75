// castwell_artgen OUTDIR NAME...
// Writes each named picture (PNG), the FAQ document (faq.pdf) or the
// scalable icon (theme_icon.svg) into OUTDIR.
// Fails on a name it cannot make, so the resource list and the painters
// cannot drift apart unnoticed.
#include "ArtCatalogue.h"
#include "BrandArt.h"
#include "FaqDocument.h"

#include <QDir>
#include <QGuiApplication>
#include <QImageWriter>

#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: castwell_artgen OUTDIR NAME...\n");
        return 2;
    }
    const QDir out(args.first());
    if (!QDir().mkpath(out.path())) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(out.path()));
        return 1;
    }

    const ArtCatalogue catalogue;
    for (const QString &name : args.mid(1)) {
        const QString path = out.filePath(name);
        bool ok = false;
        if (name == QLatin1String("faq.pdf")) {
            ok = FaqDocument::write(path);
        } else if (name == QLatin1String("theme_icon.svg")) {
            ok = BrandArt::writeIconSvg(path);
        } else if (catalogue.contains(name)) {
            QImageWriter writer(path, "png");
            ok = writer.write(catalogue.render(name));
        } else {
            std::fprintf(stderr, "no painter for %s\n", qPrintable(name));
            return 1;
        }
        if (!ok) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
