#pragma once

#include <QImage>
#include <QString>

#include <functional>
#include <map>

// Every picture the generator knows, by its file name in the resource tree
// or among the installed icons.
class ArtCatalogue
{
public:
    ArtCatalogue();

    bool contains(const QString &name) const;
    QImage render(const QString &name) const;

private:
    std::map<QString, std::function<QImage()>> painters;
};
