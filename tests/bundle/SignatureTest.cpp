#include "BundleTestSupport.h"
#include "bundle/BundleError.h"
#include "bundle/BundleLayout.h"

#include <functional>

namespace velkor::bundle::testing {
namespace {

namespace fs = std::filesystem;

using SignatureTest = BundleFixture;

struct Tampering {
    const char* name;
    std::function<void(const fs::path& bundle, const SigningKey& other)> change;
    BundleErrorCode code;
    const char* reason; // precise reason from verifySignature
};

// Every way a signed bundle can be altered after signing is caught, with a reason that names the
// place; the fixed wording for the updater follows the code.
TEST_F(SignatureTest, RefusesEveryChangeAfterSigningWithAPreciseReason) {
    const std::vector<Tampering> rows = {
        {"tampered file",
         [](const fs::path& b, const SigningKey&) {
             writeFile(b / "Contents/Resources/marker.txt", "9.9-99");
         },
         BundleErrorCode::signatureInvalid,
         "Contents/Resources/marker.txt was modified after signing."},
        {"extra file",
         [](const fs::path& b, const SigningKey&) { writeFile(b / "Contents/MacOS/payload", "x"); },
         BundleErrorCode::signatureInvalid,
         "Contents/MacOS/payload is not covered by the signature."},
        {"extra file among the signature",
         [](const fs::path& b, const SigningKey&) {
             writeFile(b / "Contents/_CodeSignature/extra", "x");
         },
         BundleErrorCode::signatureInvalid,
         "Contents/_CodeSignature/extra is not covered by the signature."},
        {"removed file",
         [](const fs::path& b, const SigningKey&) {
             fs::remove(b / "Contents/Helpers/BrontilTrashUpdater");
         },
         BundleErrorCode::signatureInvalid, "Contents/Helpers/BrontilTrashUpdater is missing."},
        {"execute permission taken",
         [](const fs::path& b, const SigningKey&) {
             fs::permissions(b / "Contents/MacOS/velkor", fs::perms(0644));
         },
         BundleErrorCode::signatureInvalid,
         "The permissions of Contents/MacOS/velkor were changed after signing."},
        {"link retargeted",
         [](const fs::path& b, const SigningKey&) {
             fs::remove(b / "Contents/Resources/Current");
             fs::create_symlink("../Info.plist", b / "Contents/Resources/Current");
         },
         BundleErrorCode::signatureInvalid,
         "The link Contents/Resources/Current was changed after signing."},
        {"file replaced by a link",
         [](const fs::path& b, const SigningKey&) {
             fs::remove(b / "Contents/Resources/marker.txt");
             fs::create_symlink("../Info.plist", b / "Contents/Resources/marker.txt");
         },
         BundleErrorCode::signatureInvalid,
         "The link Contents/Resources/marker.txt is not covered by the signature."},
        {"link leading out of the bundle",
         [](const fs::path& b, const SigningKey&) {
             fs::create_symlink("../../../etc", b / "Contents/Resources/escape");
         },
         BundleErrorCode::signatureInvalid,
         "The link Contents/Resources/escape leads out of the bundle."},
        {"manifest edited",
         [](const fs::path& b, const SigningKey&) {
             std::string text = readFile(b / signatureManifestPath);
             text.replace(text.find("com.tamsel.brontil"), 18, "com.tamsel.brontiX");
             writeFile(b / signatureManifestPath, text);
         },
         BundleErrorCode::signatureInvalid,
         "The signature does not match the manifest: the manifest was changed or signed with "
         "another key."},
        {"manifest missing",
         [](const fs::path& b, const SigningKey&) { fs::remove(b / signatureManifestPath); },
         BundleErrorCode::signatureUnreadable,
         "The bundle is not signed: Contents/_CodeSignature/CodeResources is missing."},
        {"manifest not JSON",
         [](const fs::path& b, const SigningKey&) { writeFile(b / signatureManifestPath, "{"); },
         BundleErrorCode::signatureUnreadable, "The signature manifest is not valid JSON."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path bundle = root / (std::string("b-") + row.name) / "Velkor.app";
        makeBundle(bundle, {}, &signer);
        ASSERT_EQ(verifySignature(bundle).teamIdentifier, signer.teamIdentifier());
        row.change(bundle, otherSigner);
        try {
            verifySignature(bundle);
            ADD_FAILURE() << "accepted";
        } catch (const DomainError& error) {
            EXPECT_TRUE(isBundleError(error, row.code)) << error.code();
            EXPECT_EQ(error.message(), row.reason);
        }
        try {
            signatureInfo(bundle);
            ADD_FAILURE() << "accepted";
        } catch (const DomainError& error) {
            EXPECT_EQ(error.message(), row.code == BundleErrorCode::signatureUnreadable
                                           ? "Could not read code signature."
                                           : "Code signature validation failed.");
        }
    }
}

// A bundle re-signed by someone else validates, but under another team: only comparing the team
// with the installed one tells the two apart, so the team must follow the key and nothing else.
TEST_F(SignatureTest, TeamFollowsTheKeyThroughSavingAndLoading) {
    const fs::path bundle = makeBundle(root / "Velkor.app", {}, &signer);
    const SignatureInfo mine = verifySignature(bundle);
    EXPECT_EQ(mine.identifier, "com.tamsel.brontil");
    ASSERT_TRUE(mine.teamIdentifier);
    EXPECT_EQ(mine.teamIdentifier->size(), 10u);
    EXPECT_EQ(mine.teamIdentifier->find_first_not_of("0123456789ABCDEF"), std::string::npos);

    signBundle(bundle, otherSigner);
    EXPECT_EQ(verifySignature(bundle).teamIdentifier, otherSigner.teamIdentifier());
    EXPECT_NE(otherSigner.teamIdentifier(), signer.teamIdentifier());

    const fs::path keyFile = root / "key.pem";
    signer.save(keyFile);
    EXPECT_EQ(fs::status(keyFile).permissions() & fs::perms::all, fs::perms(0600));
    EXPECT_EQ(SigningKey::load(keyFile).teamIdentifier(), signer.teamIdentifier());
    // An existing key is never overwritten.
    EXPECT_THROW(otherSigner.save(keyFile), DomainError);
    EXPECT_EQ(SigningKey::load(keyFile).teamIdentifier(), signer.teamIdentifier());
    writeFile(root / "not-a-key.pem", "-----BEGIN PRIVATE KEY-----\nAAAA\n");
    EXPECT_THROW(SigningKey::load(root / "not-a-key.pem"), DomainError);
}

TEST_F(SignatureTest, MetadataOfBrokenInfoPlistsIsRefusedWithItsKind) {
    const fs::path bundle = makeBundle(root / "Velkor.app", {}, nullptr);
    EXPECT_EQ(readApplicationMetadata(bundle),
              (ApplicationMetadata{"com.tamsel.brontil", "2.1", "57", "velkor"}));
    EXPECT_EQ(mainExecutable(bundle), bundle / "Contents/MacOS/velkor");

    const auto kindOf = [&](const std::string& plist) {
        writeFile(bundle / infoPlistPath, plist);
        try {
            readApplicationMetadata(bundle);
        } catch (const DomainError& error) {
            return error.code();
        }
        return 0;
    };
    const std::string head = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    EXPECT_EQ(kindOf("not a property list"), int(BundleErrorCode::invalidPropertyList));
    EXPECT_EQ(kindOf(head + "<array/></plist>"), int(BundleErrorCode::invalidMetadata));
    EXPECT_EQ(kindOf(head + "<dict><key>CFBundleIdentifier</key><string>x</string>"
                            "<key>CFBundleShortVersionString</key><string>1</string>"
                            "<key>CFBundleVersion</key><integer>5</integer></dict></plist>"),
              int(BundleErrorCode::invalidMetadata));
    fs::remove(bundle / infoPlistPath);
    EXPECT_EQ(kindOf(""), int(BundleErrorCode::invalidPropertyList)); // empty file
    fs::remove(bundle / infoPlistPath);
    EXPECT_THROW(readApplicationMetadata(bundle), DomainError);

    writeFile(bundle / infoPlistPath,
              head + "<dict><key>CFBundleIdentifier</key><string>x</string>"
                     "<key>CFBundleShortVersionString</key><string>1</string>"
                     "<key>CFBundleVersion</key><string>5</string>"
                     "<key>CFBundleExecutable</key><string>../../evil</string></dict></plist>");
    EXPECT_THROW(mainExecutable(bundle), DomainError);
}

} // namespace
} // namespace velkor::bundle::testing
