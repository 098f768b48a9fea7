#pragma once

class SandboxContext;

// Living picture workspaces for the demo seller, seeded once with the cloud disk: the first order
// of the seller's list has a few hundred pictures over every stage (originals and compressed
// copies as real small JPEGs, a history folder of a retouched picture, some shown publicly and a
// life photo); the next order in phase 5 has nothing uploaded; the next one in phase 6 has more
// picks than its retouch quota allows. See docs/sandbox.md.
namespace WorkspaceDemo {
void seed(SandboxContext &context);
}
