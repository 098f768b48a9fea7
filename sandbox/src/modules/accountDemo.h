#pragma once

#include <QByteArray>
#include <QString>

class AccountStore;

// What `--seed demo` adds to the demo users (modules/demoUsers.h): passwords, profiles with a
// generated avatar and, for the seller, a watermark picture, and one client release per platform.
// The passwords are sandbox fixtures, printed at start; the database keeps only salted hashes.
namespace AccountDemo {

inline constexpr char16_t sellerPassword[] = u"Seller2024";
inline constexpr char16_t buyerPassword[] = u"Buyer2024";
// The release the demo offers: newer than the client built from this tree.
inline constexpr char16_t releaseVersion[] = u"1.0.2";

// Creates what is missing; never touches what a user or a test changed.
void seed(AccountStore &store, const QString &mediaDir);

// The lines printed at start so a person can sign in; empty when the demo accounts have no
// password (the sandbox was not seeded).
QString describe(const AccountStore &store);

// Generated pictures: a round avatar in a colour of its own, and a transparent watermark.
QByteArray avatarPng(int hue);
QByteArray watermarkPng();

} // namespace AccountDemo
