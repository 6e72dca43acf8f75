/*
 * Maps the system locale to an id: Chinese in China gives 2052, any English 1033.
 */
#include "UiLanguage.h"

#include <QLocale>

int userInterfaceLanguage()
{
    const QLocale locale = QLocale::system();
    if (locale.language() == QLocale::Chinese && locale.country() == QLocale::China)
        return 2052;
    if (locale.language() == QLocale::English)
        return 1033;
    return 0;
}
