"""A Jupyter kernel for Octave that runs every cell in one tellurix session.

    python3 -m tellurix_kernel install          # the kernelspec, for this user
    python3 -m tellurix_kernel -f CONNECTION    # what Jupyter runs

The kernel itself is tellurix_kernel.kernel.OctaveKernel; nothing is imported here, so the
install command does not load ipykernel.
"""
# The package is used through its command line; its kernel class is tellurix_kernel.kernel's.
__all__ = []
