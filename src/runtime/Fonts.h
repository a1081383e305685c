// The window fonts by the names the layouts use, mapped to installed fonts.
#pragma once

#include <QFont>
#include <QString>

namespace dovrane {

inline const QString ProportionalGothic = QStringLiteral("ＭＳ Ｐゴシック");
inline const QString FixedGothic = QStringLiteral("ＭＳ ゴシック");
inline const QString SansSerif = QStringLiteral("MS Sans Serif");

// Maps the three names to the nearest installed fonts (IPA Gothic, IPA
// PGothic, DejaVu Sans). Call once after the application object exists.
void RegisterFontSubstitutions();

QFont MakeFont(const QString& family, qreal pointSize, bool bold = false, bool italic = false);

} // namespace dovrane
