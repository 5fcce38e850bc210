// The assembled page as read-only data: zf_page_data, zf_page_size bytes long.
// ZF_PAGE_FILE is the page's path as a quoted string, given by the build.
#if defined(_WIN32)
    .section .rdata,"dr"
#else
    .section .rodata
#endif
    .globl zf_page_data
    .globl zf_page_size
    .balign 16
zf_page_data:
    .incbin ZF_PAGE_FILE
zf_page_end:
    .balign 8
zf_page_size:
    .quad zf_page_end - zf_page_data
#if !defined(_WIN32)
    .section .note.GNU-stack,"",@progbits
#endif
