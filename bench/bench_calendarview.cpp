// The calendar component under a busy month: 2,000 appointments over 30 resources in one
// month, shown at 1600 × 900 offscreen in the client's dark theme.
//
// Reports, per view: the paint time of a frame (the view rendered into an image, scrolled a
// little between frames where the view scrolls) and the time of a switch to it (new layout plus
// the first frame), median, p95 and max; and the time to hand the month's data to the view.
// Run from the build folder:  bench/bench_calendarview [--frames 60] [--switches 20] [--png DIR]
#include "controls/theme.h"

#include "calendarview/calendarController.h"
#include "calendarview/calendarDataSource.h"
#include "calendarview/calendarImageSource.h"
#include "calendarview/calendarView.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace Qt::StringLiterals;

namespace {

const QDate monthStart(2026, 12, 1);
const QDateTime benchNow(QDate(2026, 12, 15), QTime(10, 30));

struct NamedView {
    CalendarViewKind kind;
    const char *name;
};
const NamedView views[] = {
    {CalendarViewKind::Month, "month"},
    {CalendarViewKind::Week, "week"},
    {CalendarViewKind::Day, "day"},
    {CalendarViewKind::TimelineDay, "timeline day"},
    {CalendarViewKind::TimelineWeek, "timeline week"},
    {CalendarViewKind::TimelineMonth, "timeline month"},
    {CalendarViewKind::Schedule, "schedule"},
};

// The calendar page's colours by goods category: of the appointment, and of its resource.
QColor appointmentColour(int category) {
    switch (category) {
    case 0:
        return QColor::fromRgba(0xFFA9D1BD);
    case 1:
        return QColor::fromRgba(0xFFFF3333);
    case 2:
        return QColor::fromRgba(0xFFADD8E6);
    default:
        return QColor::fromRgba(0xFFFFBF00);
    }
}

QColor resourceColour(int category) {
    return category == 0 ? QColor::fromRgba(0xFFFFBF00) : appointmentColour(category);
}

struct MonthData {
    QList<CalendarAppointment> appointments;
    QList<CalendarResource> resources;
};

MonthData generate(int appointmentCount, int resourceCount) {
    QRandomGenerator random(20261215);
    const QStringList surnames{u"王"_s, u"李"_s, u"张"_s, u"刘"_s, u"陈"_s,
                               u"杨"_s, u"赵"_s, u"黄"_s, u"周"_s, u"吴"_s};
    const QStringList given{u"小明"_s, u"雨桐"_s, u"子涵"_s, u"浩然"_s,
                            u"欣怡"_s, u"俊杰"_s, u"思远"_s, u"佳琪"_s};
    const QStringList kinds{u"婚纱摄影"_s,   u"写真拍摄"_s, u"亲子摄影"_s,
                            u"自定义日程"_s, u"证件照"_s,   u"商业拍摄"_s};
    const QStringList places{u"上海市静安区南京西路 1266 号"_s, u"杭州市西湖区龙井路 18 号"_s, u"工作室"_s,
                             u""_s};
    MonthData data;
    for (int i = 0; i < resourceCount; ++i) {
        const int category = int(random.bounded(4));
        data.resources.append({1000 + i, surnames[i % surnames.size()] + given[(i * 3) % given.size()],
                               resourceColour(category), QUrl(u"bench://avatar/%1"_s.arg(i))});
    }
    for (int i = 0; i < appointmentCount; ++i) {
        const int who = int(random.bounded(resourceCount));
        const QDate day = monthStart.addDays(random.bounded(31));
        const QDateTime start(day, QTime(8 + int(random.bounded(12)), 15 * int(random.bounded(4))));
        // A few overnight shoots that cross into the next day.
        const bool overnight = random.bounded(100) < 3;
        const int minutes = overnight ? 12 * 60 : 30 * (1 + int(random.bounded(6)));
        const int category = int(random.bounded(4));
        const QString kind = kinds[random.bounded(kinds.size())];
        CalendarAppointment appointment;
        appointment.id = 1 + i;
        appointment.subject = kind + u" · "_s + data.resources[who].displayName;
        appointment.notes = kind;
        appointment.location = places[random.bounded(places.size())];
        appointment.start = overnight ? QDateTime(day, QTime(22, 0)) : start;
        appointment.end = appointment.start.addSecs(minutes * 60);
        appointment.color = appointmentColour(category);
        appointment.resourceIds = {data.resources[who].id};
        data.appointments.append(appointment);
    }
    return data;
}

// Avatars drawn on the spot for every other resource; the rest keep their placeholder, as if
// their pictures were still on the way.
class DrawnAvatars : public CalendarImageSource {
public:
    QImage circularImage(const QUrl &url, QSize size, qreal ratio) override {
        const int number = url.path().section(u'/', -1).toInt();
        if (number % 2 == 1)
            return {};
        QImage picture(size * ratio, QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient shade(0, 0, size.width(), size.height());
        shade.setColorAt(0, QColor::fromHsv((number * 37) % 360, 90, 230));
        shade.setColorAt(1, QColor::fromHsv((number * 37 + 60) % 360, 160, 140));
        painter.setPen(Qt::NoPen);
        painter.setBrush(shade);
        painter.drawEllipse(QRectF(QPointF(0, 0), size));
        painter.setBrush(QColor(255, 255, 255, 200));
        painter.drawEllipse(
            QRectF(size.width() * 0.32, size.height() * 0.18, size.width() * 0.36, size.height() * 0.36));
        painter.drawEllipse(
            QRectF(size.width() * 0.16, size.height() * 0.6, size.width() * 0.68, size.height() * 0.6));
        return picture;
    }
};

double percentile(QList<double> values, double p) {
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min<qsizetype>(values.size() - 1, qsizetype(p * (values.size() - 1) + 0.5))];
}

// The process's processor time (the UI thread and the helper threads Qt's raster engine fills
// large areas with): on a machine shared with other builds the wall clock mostly measures the
// wait for a core.
double processCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

struct Timing {
    double wallMs = 0;
    double cpuMs = 0;
};

template <typename Work> Timing timed(Work work) {
    QElapsedTimer timer;
    timer.start();
    const double cpuStart = processCpuMs();
    work();
    return {timer.nsecsElapsed() / 1e6, processCpuMs() - cpuStart};
}

struct Series {
    QList<double> wall;
    QList<double> cpu;
    void add(Timing timing) {
        wall.append(timing.wallMs);
        cpu.append(timing.cpuMs);
    }
};

QString figures(const Series &series) {
    const auto both = [&](double p) {
        return u"%1 (%2)"_s.arg(percentile(series.wall, p), 0, 'f', 1)
            .arg(percentile(series.cpu, p), 0, 'f', 1);
    };
    return both(0.5) + u" / "_s + both(0.95) + u" / "_s + both(1.0);
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Theme::apply(app);

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({u"frames"_s, u"Frames painted per view."_s, u"n"_s, u"60"_s});
    parser.addOption({u"switches"_s, u"Rounds of switching through every view."_s, u"n"_s, u"20"_s});
    parser.addOption({u"appointments"_s, u"Appointments in the month."_s, u"n"_s, u"2000"_s});
    parser.addOption({u"resources"_s, u"Resources they belong to."_s, u"n"_s, u"30"_s});
    parser.addOption({u"png"_s, u"Save a picture of every view into this folder."_s, u"dir"_s});
    parser.process(app);
    const int frames = std::max(1, parser.value(u"frames"_s).toInt());
    const int switches = std::max(1, parser.value(u"switches"_s).toInt());

    const MonthData month =
        generate(parser.value(u"appointments"_s).toInt(), std::max(1, parser.value(u"resources"_s).toInt()));
    CalendarController controller;
    controller.setNowFunction([] { return benchNow; });
    controller.setDisplayDate(QDateTime(benchNow.date(), QTime(8, 45)));
    CalendarDataSource data;
    DrawnAvatars avatars;
    CalendarView view;
    view.setController(&controller);
    view.setDataSource(&data);
    view.setImageSource(&avatars);
    view.resize(1600, 900);
    QImage frame(view.size(), QImage::Format_ARGB32_Premultiplied);
    view.render(&frame); // polish and fonts, outside the figures

    const Timing handOver = timed([&] { data.setData(month.appointments, month.resources); });
    const Timing firstWeek = timed([&] { view.render(&frame); });
    std::printf("%lld appointments, %lld resources, 1600x900, offscreen\n", qint64(month.appointments.size()),
                qint64(month.resources.size()));
    std::printf(
        "data handed over (day index): %.2f ms (cpu %.2f); first week frame after it: %.2f ms (cpu %.2f)\n\n",
        handOver.wallMs, handOver.cpuMs, firstWeek.wallMs, firstWeek.cpuMs);

    if (parser.isSet(u"png"_s)) {
        const QDir folder(parser.value(u"png"_s));
        folder.mkpath(u"."_s);
        controller.setSelectedDate(QDateTime(QDate(2026, 12, 17), QTime(14, 0)));
        for (const NamedView &named : views) {
            controller.setView(named.kind);
            view.render(&frame);
            const QString file =
                folder.filePath(QString::fromLatin1(named.name).replace(u' ', u'-') + u".png"_s);
            frame.save(file);
            std::printf("saved %s\n", qPrintable(file));
        }
        controller.setSelectedDate({});
    }

    // Switching: every view in turn, several rounds; each switch is a new layout plus a frame.
    // The layout is also taken on its own (the scroll position asks for it).
    QHash<int, Series> switchTimes;
    QHash<int, Series> layoutTimes;
    for (int round = 0; round < switches; ++round)
        for (const NamedView &named : views) {
            Timing layout;
            const Timing whole = timed([&] {
                layout = timed([&] {
                    controller.setView(named.kind);
                    view.scrollOffset();
                });
                view.render(&frame);
            });
            switchTimes[int(named.kind)].add(whole);
            layoutTimes[int(named.kind)].add(layout);
        }

    std::printf("wall clock (processor time), median / p95 / max in ms\n");
    std::printf("%-15s | %-34s | %-34s | %-34s\n", "view", "paint one frame", "switch: layout + frame",
                "of which layout");
    double worstSwitch = 0;
    double worstP95 = 0;
    double worstCpuSwitch = 0;
    double worstCpuP95 = 0;
    for (const NamedView &named : views) {
        controller.setView(named.kind);
        view.render(&frame);
        const QPoint start = view.scrollOffset();
        Series paints;
        for (int i = 0; i < frames; ++i) {
            // Scroll a little each frame where the view scrolls, as a user would.
            view.setScrollOffset(start + QPoint((i % 20) * 40, (i % 10) * 24));
            paints.add(timed([&] { view.render(&frame); }));
        }
        view.setScrollOffset(start);
        const Series &switched = switchTimes[int(named.kind)];
        worstSwitch = std::max(worstSwitch, percentile(switched.wall, 1.0));
        worstCpuSwitch = std::max(worstCpuSwitch, percentile(switched.cpu, 1.0));
        worstP95 = std::max(worstP95, percentile(paints.wall, 0.95));
        worstCpuP95 = std::max(worstCpuP95, percentile(paints.cpu, 0.95));
        std::printf("%-15s | %-34s | %-34s | %-34s\n", named.name, qPrintable(figures(paints)),
                    qPrintable(figures(switched)), qPrintable(figures(layoutTimes[int(named.kind)])));
    }
    std::printf(
        "\nworst paint p95 %.2f ms (cpu %.2f), goal 16 ms; worst switch %.2f ms (cpu %.2f), goal 50 ms\n",
        worstP95, worstCpuP95, worstSwitch, worstCpuSwitch);
    return 0;
}
