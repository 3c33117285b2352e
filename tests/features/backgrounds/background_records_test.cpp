/*
 * Checks how JSON from the service becomes collection and image records, and how image records
 * turn into names, shape labels, size texts and tooltips. Absent optional members take defaults,
 * while a missing id or a member of the wrong type raises FormatError. The tests parse literal
 * JSON and compare the results, with no service or provider involved.
 */
#include "base/errors.h"
#include "features/backgrounds/background_records.h"

#include <gtest/gtest.h>

namespace qv::backgrounds {
namespace {

// Fills in the two required ids, so a case lists just the members it is about. It overwrites ids
// already in the JSON, so it cannot serve cases about missing or wrong ids.
BackgroundImage image(Json json) {
    json["id"] = "i1";
    json["collection_id"] = "c1";
    return BackgroundImage::fromJson(json);
}

TEST(BackgroundRecords, ACollectionWithOnlyAnIdTakesTheDefaults) {
    const ImageCollection c = ImageCollection::fromJson(Json{{"id", "c1"}});
    EXPECT_EQ(c.id, "c1");
    EXPECT_EQ(c.name, "Untitled");
    EXPECT_FALSE(c.isSystem);
    EXPECT_EQ(c.position, 0);
    EXPECT_FALSE(c.defaultFitMode);
    EXPECT_EQ(c.imageCount, 0);
    EXPECT_TRUE(c.images.empty());
}

TEST(BackgroundRecords, ACollectionKeepsItsImageObjectsAndSkipsTheRest) {
    // The 7 in the images list is not an object and is skipped without an error, which leaves one
    // image. Fractions are cut, not rounded: 3.7 gives 3 and 12.9 gives 12.
    const ImageCollection c = ImageCollection::fromJson(Json::parse(
        R"({"id":"c1","name":"Easter","is_system":true,"position":3.7,"default_fit_mode":"fit",
            "image_count":12.9,"images":[7,{"id":"i1","collection_id":"c1"}]})"));
    EXPECT_EQ(c.name, "Easter");
    EXPECT_TRUE(c.isSystem);
    EXPECT_EQ(c.position, 3);
    EXPECT_EQ(c.defaultFitMode, "fit");
    EXPECT_EQ(c.imageCount, 12);
    ASSERT_EQ(c.images.size(), 1u);
    EXPECT_EQ(c.images[0].id, "i1");
}

TEST(BackgroundRecords, AnImageReadsEveryFieldAndDropsFractions) {
    const BackgroundImage i = image(Json::parse(
        R"({"url":"https://x/a.jpg","thumbnail_url":"https://x/t.jpg","original_filename":"a.jpg",
            "display_name":"Sunrise","collection":{"name":"Easter","default_fit_mode":"fill"},
            "mime_type":"image/jpeg","width":1919.6,"height":1080,"file_size_bytes":2048,
            "position":2.9,"created_at":"2026-03-01T10:05:00Z"})"));
    EXPECT_EQ(i.url, "https://x/a.jpg");
    EXPECT_EQ(i.thumbnailUrl, "https://x/t.jpg");
    EXPECT_EQ(i.collectionName, "Easter");
    EXPECT_EQ(i.collectionDefaultFitMode, "fill");
    EXPECT_EQ(i.mimeType, "image/jpeg");
    EXPECT_EQ(i.width, 1919);
    EXPECT_EQ(i.height, 1080);
    EXPECT_EQ(i.fileSizeBytes, 2048);
    EXPECT_EQ(i.position, 2);
    ASSERT_TRUE(i.createdAt);
    // Compared in UTC, so the time zone of the machine does not matter.
    EXPECT_EQ(i.createdAt->toUTC().toString(Qt::ISODate), "2026-03-01T10:05:00Z");
    // A date that cannot be parsed leaves the field empty; it does not fail the record.
    EXPECT_FALSE(image(Json{{"created_at", "yesterday"}}).createdAt);
}

TEST(BackgroundRecords, BrokenRecordsFailTheRead) {
    // In order: no id, no collection id, a numeric id, a numeric url, a width given as text, and a
    // collection given as text where an object is expected.
    const std::vector<const char*> broken{
        R"({"collection_id":"c1"})",
        R"({"id":"i1"})",
        R"({"id":5,"collection_id":"c1"})",
        R"({"id":"i1","collection_id":"c1","url":3})",
        R"({"id":"i1","collection_id":"c1","width":"wide"})",
        R"({"id":"i1","collection_id":"c1","collection":"Easter"})",
    };
    for (const char* json : broken)
        EXPECT_THROW(BackgroundImage::fromJson(Json::parse(json)), FormatError) << json;
    EXPECT_THROW(ImageCollection::fromJson(Json::parse(R"({"id":"c","is_system":"yes"})")),
                 FormatError);
    // An entry that is an object but lacks its collection_id fails the whole collection, whereas
    // an entry that is no object is skipped.
    EXPECT_THROW(ImageCollection::fromJson(Json::parse(R"({"id":"c","images":[{"id":"i"}]})")),
                 FormatError);
}

TEST(BackgroundRecords, ListMembers) {
    // A null list and an absent one both read as empty; an object in place of the list is an
    // error.
    EXPECT_TRUE(readCollections(Json::parse(R"({"collections":null})"), "collections").empty());
    EXPECT_TRUE(readCollections(Json::object(), "collections").empty());
    EXPECT_THROW(readCollections(Json::parse(R"({"collections":{}})"), "collections"), FormatError);
    EXPECT_EQ(
        readImages(Json::parse(R"({"images":[1,"x",{"id":"i","collection_id":"c"}]})"), "images")
            .size(),
        1u);
}

TEST(BackgroundRecords, Name) {
    struct Case {
        const char* json;
        const char* name;
    };
    // A display name wins unless it is empty. Otherwise the file name loses its last extension
    // only, and a leading dot does not count as the start of one. With neither, the name is
    // "image".
    const std::vector<Case> cases{
        {R"({})", "image"},
        {R"({"original_filename":"photo.final.jpg"})", "photo.final"},
        {R"({"original_filename":".hidden"})", ".hidden"},
        {R"({"original_filename":"plain"})", "plain"},
        {R"({"original_filename":"a.png","display_name":""})", "a"},
        {R"({"original_filename":"a.png","display_name":"Cross"})", "Cross"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(image(Json::parse(c.json)).name(), c.name) << c.json;
}

TEST(BackgroundRecords, AspectLabel) {
    struct Case {
        int width, height;
        const char* label;
    };
    // The label allows some slack around a ratio: 1700 by 1000 is 1.70 and still 16:9, and 1040 by
    // 1000 is 1.04 and still square. A height of 0 gives "unknown", so there is no division by
    // zero, while a width of 0 is simply a narrow portrait.
    const std::vector<Case> cases{
        {1920, 1080, "16:9"},   {1700, 1000, "16:9"},   {1280, 1024, "landscape"},
        {1000, 1000, "square"}, {1040, 1000, "square"}, {1080, 1920, "portrait"},
        {2560, 1080, "wide"},   {0, 500, "portrait"},   {800, 0, "unknown"}};
    for (const Case& c : cases)
        EXPECT_EQ(image(Json{{"width", c.width}, {"height", c.height}}).aspectLabel(), c.label)
            << c.width << "x" << c.height;
}

TEST(BackgroundRecords, SizeTextAndTooltip) {
    // Units are steps of 1024: 3000000 / 1048576 is 2.86, shown with one decimal, 1536 / 1024 is
    // 1.5, shown as a whole 2, and 1023 stays in bytes.
    EXPECT_EQ(imageSizeText(3000000), "2.9 MB");
    EXPECT_EQ(imageSizeText(1536), "2 KB");
    EXPECT_EQ(imageSizeText(1023), "1023 B");
    // Without dimensions and size the tooltip is the name alone, with no empty lines or zeros.
    EXPECT_EQ(imageTooltip(image(Json{{"original_filename", "a.png"}})), "a");
    EXPECT_EQ(imageTooltip(image(Json{{"original_filename", "a.png"},
                                      {"width", 1920},
                                      {"height", 1080},
                                      {"file_size_bytes", 1536}})),
              "a\n1920 × 1080\n2 KB");
}

} // namespace
} // namespace qv::backgrounds
