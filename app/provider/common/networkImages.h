#pragma once

class NetworkImageCache;

// The process-wide cache of network pictures (avatars, covers). It uses the backend client's
// transport and TLS trust, so pictures served by a deployment with its own CA load too.
namespace NetworkImages {

// Created on first use, owned by the application object.
NetworkImageCache &shared();

} // namespace NetworkImages
