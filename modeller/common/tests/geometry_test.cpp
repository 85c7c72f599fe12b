// The inverse trigonometric conventions and the cursor files found without regard to case.
#include "modellertest.h"

#include "common/cursors.h"
#include "common/geometry.h"
#include "common/mainstate.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <cmath>
#include <gtest/gtest.h>

using namespace modellertest;

// Outside ±1 the inverse sine and cosine take the value at the nearer end: 1.0000001f gives an arc
// cosine of 0, where std::acos would give NaN and fail the comparison. A negative argument between
// -1 and 0 gives a negative arc cosine, so -0.5 answers -π/3 and not the usual 2π/3, while exactly
// -1 still answers π.
TEST(Geometry, InverseFunctionsKeepTheirConventions) {
    const struct {
        double (*f)(float);
        float x;
        double expected;
    } cases[] = {
        {Qvb_ArcCos, -0.5f, -kPi / 3},
        {Qvb_ArcCos, 0.5f, kPi / 3},
        {Qvb_ArcCos, -1, kPi},
        {Qvb_ArcCos, 0, kHalfPi},
        {Qvb_ArcCos, 1, 0},
        {Qvb_ArcCos, 1.0000001f, 0},
        {Qvb_ArcCos, -1.0000001f, kPi},
        {Qvb_ArcSin, 1.5f, kHalfPi},
        {Qvb_ArcSin, -1.5f, -kHalfPi},
        {Qvb_ArcSin, 0, 0},
        {Qvb_ArcSin, -0.5f, -kPi / 6},
        {Qvb_ArcSinDeg, 0.5f, 30},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.f(c.x), c.expected, 1e-6) << c.x;
    // The angles run on past π instead of turning negative: (-1, -1) gives 5π/4, where std::atan2
    // gives -3π/4. The undefined point (0, 0) has the fixed answer -π/2, not 0.
    EXPECT_NEAR(Qvb_ArcTan2(1, -1), 3 * kPi / 4, 1e-9);
    EXPECT_NEAR(Qvb_ArcTan2(-1, -1), 5 * kPi / 4, 1e-9);
    EXPECT_NEAR(Qvb_ArcTan2(0, 0), -kHalfPi, 1e-9);
    EXPECT_NEAR(Qvb_ArcTan2Deg(1, 0), 90, 1e-9);
    // 1 counts as 2 to the power 0. Zero has no set bit to clear, so the common n & (n - 1) test
    // alone would let it through.
    EXPECT_TRUE(Qvb_IsPowerOfTwo(1));
    EXPECT_FALSE(Qvb_IsPowerOfTwo(6));
    EXPECT_FALSE(Qvb_IsPowerOfTwo(0));
}

// The plane an object or a sensor box is dragged in: its normal axis in each view, and in the
// perspective view for each PerspectiveAxis, also one that names no plane.
TEST(Geometry, MovePlaneNormalFollowsTheViewAndThePerspectivePlane) {
    // Views 0 to 2 ignore the perspective axis, as {0, 2, 1} shows. In view 3 every row follows 2
    // - axis without clamping, so axis 3 gives -1 and axis -1 gives 3: a caller can receive a
    // number outside 0 to 2.
    const struct {
        int view;
        int32_t perspectiveAxis;
        int normal;
    } cases[] = {
        {0, 0, 1}, {1, 0, 0}, {2, 0, 2},  {0, 2, 1},  {3, 0, 2},
        {3, 1, 1}, {3, 2, 0}, {3, 3, -1}, {3, -1, 3},
    };
    // PerspectiveAxis is a global that other tests see. The loop uses EXPECT, not ASSERT, so a
    // failing row still reaches the line that puts it back.
    const int32_t saved = PerspectiveAxis;
    for (const auto& c : cases) {
        PerspectiveAxis = c.perspectiveAxis;
        EXPECT_EQ(moveNormalAxis(c.view), c.normal) << c.view << " " << c.perspectiveAxis;
    }
    PerspectiveAxis = saved;
}

TEST(Cursors, PicturesAreFoundWithoutRegardToCase) {
    app();
    const QString folder =
        QString::fromStdString(qvtest::stageDir()) + QStringLiteral("/share/quorvel/bitmap");
    for (const char* name : {"zoomin.ico", "Zoomin.ico", "ZOOMOUT.ICO"}) {
        const QString found = findFileNoCase(folder, QString::fromLatin1(name));
        ASSERT_FALSE(found.isEmpty()) << name;
        EXPECT_TRUE(QFile::exists(found));
        // The path is passed in the asked spelling, not the found one, so loadCursorFile has to
        // ignore case by itself.
        const QCursor cursor = loadCursorFile(folder + QLatin1Char('/') + QLatin1String(name));
        EXPECT_EQ(cursor.shape(), Qt::BitmapCursor) << name;
        EXPECT_EQ(cursor.pixmap().width(), 32);
    }
    EXPECT_TRUE(findFileNoCase(folder, QStringLiteral("nothing.ico")).isEmpty());
    // A missing file yields the arrow cursor, which is why the shape tells a loaded picture from a
    // failed load.
    EXPECT_EQ(loadCursorFile(folder + QStringLiteral("/nothing.ico")).shape(), Qt::ArrowCursor);
}

// Every pointer file the modeller's sources name is staged in both picture folders (the standard
// and the extended toolbar mode's) and loads as a picture of its own.
TEST(Cursors, EveryPointerTheModellerNamesLoadsFromTheStagedFolders) {
    app();
    // Matches a whole quoted literal with a lower-case extension, and group 1 drops the quotes. A
    // name put together at run time, or one with a folder in front, is not collected.
    const QRegularExpression literal(QStringLiteral("\"([A-Za-z0-9_]+\\.(?:ico|cur))\""));
    QSet<QString> names;
    const QString sources =
        QString::fromStdString(qvtest::sourceDir()) + QStringLiteral("/modeller");
    QDirIterator files(sources, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        // Tests name files that are absent on purpose, such as nothing.ico above, and would make
        // the check below fail.
        if (path.contains(QStringLiteral("/tests/")))
            continue;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = literal.globalMatch(text); match.hasNext();)
            names.insert(match.next().captured(1));
    }
    // Without a known name in the set, a wrong source folder or pattern would leave it empty and
    // the loops below would pass without checking anything.
    ASSERT_TRUE(names.contains(QStringLiteral("camerdrg.ico")));
    const QString program =
        QString::fromStdString(qvtest::stageDir()) + QStringLiteral("/share/quorvel/");
    for (const QString& folder :
         {program + QStringLiteral("bitmap"), program + QStringLiteral("bitmap/ex")})
        for (const QString& name : std::as_const(names)) {
            SCOPED_TRACE((folder + u'/' + name).toStdString());
            EXPECT_FALSE(findFileNoCase(folder, name).isEmpty());
            const QCursor cursor = loadCursorFile(folder + u'/' + name);
            EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
            EXPECT_FALSE(cursor.pixmap().isNull());
        }
}
