#pragma once
#include <optional>
#include <string>

namespace orvel {

// Makes `folder` the user's alone: created 0700 when missing (missing parents
// too, 0700 as the XDG folders are meant to be), and it and everything below
// it lose every bit for group and others (the database files 0644 become
// 0600, folders 0755 become 0700); symbolic links are neither followed nor
// changed. Answers the system's text when the folder itself cannot be made
// or tightened; what lies below is tightened as far as it can be.
std::optional<std::string> make_private_folder(const std::string& folder);

// From hold_private_umask() until release_private_umask() the file-creation
// mask is 077: what the program, and every process it starts meanwhile,
// creates is the user's alone. The web view's storage process, started with
// the first page, keeps that mask for as long as it runs. Releasing puts the
// user's own mask back (files the user saves elsewhere follow it); only the
// first release after a hold does anything.
void hold_private_umask();
void release_private_umask();

}  // namespace orvel
