#pragma once

#include <QString>

// The short user FAQ that the help menu copies out and opens.
class FaqDocument
{
public:
    static bool write(const QString &path);

private:
    static QString html();
};
