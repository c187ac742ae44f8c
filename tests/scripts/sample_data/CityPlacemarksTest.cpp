// The reader of city placemark caches, on small caches written here with
// QDataStream in the same big-endian layout.
#include "CityPlacemarks.h"

#include "support/TempFolder.h"

#include <QDataStream>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace city_placemarks_test {

namespace {

using namespace tarnwick::sample;

struct Record {
    QString name;
    double lonDegrees;
    double latDegrees;
    QString country;
    qint64 population;
};

void WriteCache(const std::string& path, const std::vector<Record>& records, quint32 magic = 0x31415926,
                qint32 version = 13)
{
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QDataStream out(&file);
    out.setByteOrder(QDataStream::BigEndian);
    out.setFloatingPointPrecision(QDataStream::DoublePrecision);
    out << magic << version;
    for (const Record& record : records)
        out << record.name << record.lonDegrees * M_PI / 180 << record.latDegrees * M_PI / 180 << 31.0
            << QString("PPLC") << QString() << record.country << QString() << -1.0 << record.population
            << qint16(1300) << qint8(-100);
}

TEST(CityPlacemarks, KeepsTheTownsOfTheCountryInDegrees)
{
    TempFolder temp;
    const std::string path = (temp.Path() / "cities.cache").string();
    WriteCache(path, {{"Wellington", 174.77557, -41.28664, "NZ", 381900},
                      {"Sydney", 151.2, -33.87, "AU", 4627345},
                      {QString::fromUtf8("Whakatāne"), -176.5, -44.0, "NZ", 18602}});
    std::vector<Town> towns;
    std::string reason;
    ASSERT_TRUE(ReadCityPlacemarks(path, "NZ", towns, &reason)) << reason;
    ASSERT_EQ(towns.size(), 2u);
    EXPECT_EQ(towns[0].name, "Wellington");
    EXPECT_NEAR(towns[0].lon, 174.77557, 1e-9);
    EXPECT_NEAR(towns[0].lat, -41.28664, 1e-9);
    EXPECT_EQ(towns[0].population, 381900);
    EXPECT_EQ(towns[1].name, "Whakat\xC4\x81ne"); // UTF-8
    EXPECT_NEAR(towns[1].lon, -176.5, 1e-9);
}

TEST(CityPlacemarks, RefusesOtherFilesAndCutRecords)
{
    TempFolder temp;
    const std::string path = (temp.Path() / "cities.cache").string();
    std::vector<Town> towns;
    std::string reason;
    EXPECT_FALSE(ReadCityPlacemarks(path, "NZ", towns, &reason)); // missing

    WriteCache(path, {{"Wellington", 174.8, -41.3, "NZ", 1}}, 0x12345678);
    EXPECT_FALSE(ReadCityPlacemarks(path, "NZ", towns, &reason));
    WriteCache(path, {{"Wellington", 174.8, -41.3, "NZ", 1}}, 0x31415926, 12);
    EXPECT_FALSE(ReadCityPlacemarks(path, "NZ", towns, &reason));

    WriteCache(path, {{"Wellington", 174.8, -41.3, "NZ", 1}, {"Auckland", 174.8, -36.9, "NZ", 2}});
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - 5);
    EXPECT_FALSE(ReadCityPlacemarks(path, "NZ", towns, &reason));
    EXPECT_TRUE(towns.empty());
    EXPECT_NE(reason.find("ends inside a record"), std::string::npos);
}

} // namespace

} // namespace city_placemarks_test
