/*
 * Registers, for the three family names the windows use, fallback families that Qt tries in order
 * when a name is not installed, and builds fonts from a family, a size and a style.
 */
#include "Fonts.h"

#include <QStringList>

namespace dovrane {

void RegisterFontSubstitutions() {
    const QString ipaGothic = QStringLiteral("IPAGothic");
    const QString ipaPGothic = QStringLiteral("IPAPGothic");
    // The proportional name tries IPAPGothic before IPAGothic, and the fixed name tries them the
    // other way round, so each keeps the other as a second choice.
    QFont::insertSubstitutions(ProportionalGothic, QStringList() << ipaPGothic << ipaGothic);
    QFont::insertSubstitutions(FixedGothic, QStringList() << ipaGothic << ipaPGothic);
    QFont::insertSubstitutions(SansSerif, QStringList() << QStringLiteral("DejaVu Sans")
                                                        << QStringLiteral("Liberation Sans"));
}

QFont MakeFont(const QString& family, qreal pointSize, bool bold, bool italic) {
    QFont font(family);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

} // namespace dovrane
