/*
 * Reads and writes the play rules in QSettings and checks them with SettingsProblem in both
 * directions. The four numeric rules must all read as numbers. The balls are read on their own
 * and, when unusable, are taken from the preset that the other four rules match.
 */
#include "PlaySettings.h"

#include <QSettings>
#include <QString>
#include <QVariant>

#include <optional>

namespace dovrane {

namespace {

// Where each rule is kept in the settings file.
constexpr const char* BallSpeedKey = "play/ballSpeed";     // px/s
constexpr const char* SpeedUpKey = "play/speedUp";         // 0.02: 2 % per contact
constexpr const char* SpeedCapKey = "play/speedCap";       // times the ball speed
constexpr const char* PaddleWidthKey = "play/paddleWidth"; // px
constexpr const char* BallsKey = "play/balls";             // 1 to 9, or "unlimited"
constexpr QLatin1String UnlimitedText("unlimited");

// The presets whose balls go with their other rules.
constexpr GamePreset Presets[] = {GamePreset::Easy, GamePreset::Normal, GamePreset::Hard};

// A missing key, or a value that does not convert to a number, gives nullopt.
std::optional<double> ReadNumber(const QSettings& settings, const char* key) {
    const QVariant value = settings.value(QLatin1String(key));
    if (!value.isValid())
        return std::nullopt;
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

// The stored balls, if they are a number of balls the rules take.
std::optional<int> ReadBalls(const QSettings& settings) {
    // A missing key reads as an empty string, which fails toInt and so gives nullopt like any
    // other unusable text.
    const QString text = settings.value(QLatin1String(BallsKey)).toString();
    if (text == UnlimitedText)
        return UnlimitedBalls;
    bool ok = false;
    const int balls = text.toInt(&ok);
    if (!ok || balls < 1 || balls > MaxBalls)
        return std::nullopt;
    return balls;
}

// The balls of the preset whose other rules these are, else the normal
// preset's.
int PresetBalls(const GameSettings& settings) {
    // Each preset is compared with its balls replaced by the read ones, so only the other four
    // rules decide. For example, the hard preset's speeds and paddle, with any balls, give the
    // hard preset's balls.
    for (const GamePreset p : Presets) {
        GameSettings preset = PresetSettings(p);
        preset.balls = settings.balls;
        if (preset == settings)
            return PresetSettings(p).balls;
    }
    return PresetSettings(GamePreset::Normal).balls;
}

} // namespace

GameSettings ReadPlaySettings() {
    const QSettings stored;
    const auto ballSpeed = ReadNumber(stored, BallSpeedKey);
    const auto speedUp = ReadNumber(stored, SpeedUpKey);
    const auto speedCap = ReadNumber(stored, SpeedCapKey);
    const auto paddleWidth = ReadNumber(stored, PaddleWidthKey);
    if (!ballSpeed || !speedUp || !speedCap || !paddleWidth)
        return PresetSettings(GamePreset::Normal);
    GameSettings settings{*ballSpeed, *speedUp, *speedCap, *paddleWidth};
    const std::optional<int> balls = ReadBalls(stored);
    // The balls are settled before the check below, because SettingsProblem judges all five rules
    // together.
    settings.balls = balls ? *balls : PresetBalls(settings);
    if (!SettingsProblem(settings).empty())
        return PresetSettings(GamePreset::Normal);
    return settings;
}

bool WritePlaySettings(const GameSettings& settings) {
    // The same check that reading applies, so this function stores only rules that reading will
    // accept.
    if (!SettingsProblem(settings).empty())
        return false;
    QSettings stored;
    stored.setValue(QLatin1String(BallSpeedKey), settings.ballSpeed);
    stored.setValue(QLatin1String(SpeedUpKey), settings.speedUp);
    stored.setValue(QLatin1String(SpeedCapKey), settings.speedCap);
    stored.setValue(QLatin1String(PaddleWidthKey), settings.paddleWidth);
    // Unlimited is stored as the text that ReadBalls looks for; any other count is stored as a
    // number.
    stored.setValue(QLatin1String(BallsKey), settings.balls == UnlimitedBalls
                                                 ? QVariant(QString(UnlimitedText))
                                                 : QVariant(settings.balls));
    stored.sync();
    return true;
}

} // namespace dovrane
