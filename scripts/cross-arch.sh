# Sourced by scripts/cross-build and scripts/cross-check:
# the architectures vandrell is built for on an amd64 machine, by Debian's
# names.  vandrell_cross_arch ARCH sets
#   cross_triplet   the GNU triplet: the cross compiler's prefix, and its
#                   C and C++ libraries' directory /usr/TRIPLET
#   cross_qemu      qemu-user's name of it (qemu-NAME-static)
#   cross_loader    the dynamic loader of its C library, below /usr/TRIPLET
#   cross_endian    its byte order, little or big
# or says which names it knows and fails.
vandrell_cross_arches="arm64 armhf armel i386 s390x"

vandrell_cross_arch() {
  cross_endian=little
  case $1 in
    arm64)
      cross_triplet=aarch64-linux-gnu cross_qemu=aarch64
      cross_loader=lib/ld-linux-aarch64.so.1
      ;;
    armhf)
      cross_triplet=arm-linux-gnueabihf cross_qemu=arm
      cross_loader=lib/ld-linux-armhf.so.3
      ;;
    # Debian's armel is ARMv5TE with soft floating point: it runs on the
    # ARMv6 of the first Raspberry Pi and the Zero too.
    armel)
      cross_triplet=arm-linux-gnueabi cross_qemu=arm
      cross_loader=lib/ld-linux.so.3
      ;;
    i386)
      cross_triplet=i686-linux-gnu cross_qemu=i386
      cross_loader=lib/ld-linux.so.2
      ;;
    # Big-endian: the check that the user file is read as little-endian on
    # every machine.
    s390x)
      cross_triplet=s390x-linux-gnu cross_qemu=s390x
      cross_loader=lib/ld64.so.1 cross_endian=big
      ;;
    *)
      echo "unknown architecture '$1'; one of: $vandrell_cross_arches" >&2
      return 1
      ;;
  esac
}
