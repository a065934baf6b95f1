#include "store/AccentFolding.h"

namespace AccentFolding {

QString withoutVietnameseAccents(const QString &text)
{
    QString replaced = text;
    replaced.replace(QChar(0x0111), u'd').replace(QChar(0x0110), u'D');
    const QString decomposed = replaced.normalized(QString::NormalizationForm_D);
    QString kept;
    kept.reserve(decomposed.size());
    for (QChar c : decomposed) {
        const QChar::Category category = c.category();
        if (category != QChar::Mark_NonSpacing && category != QChar::Mark_SpacingCombining &&
            category != QChar::Mark_Enclosing)
            kept.append(c);
    }
    return kept.normalized(QString::NormalizationForm_C);
}

QString searchKey(const QString &text)
{
    return withoutVietnameseAccents(text).toLower();
}

} // namespace AccentFolding
